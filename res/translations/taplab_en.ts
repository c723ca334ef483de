<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>app::AboutDialog</name>
    <message>
        <source>About TAPLAB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Q5 RF Reader DEMO,Version:V9.0.0.1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A test bench for contactless card readers. Use at your own risk.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>app::CMainFrame</name>
    <message>
        <source>Tool Bar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device Management(&amp;F)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set Card Type(&amp;S)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Card Operation(&amp;O)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MIFARE ONE/S70 Card(&amp;0)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tool(&amp;T)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More(&amp;M)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Card Type(&amp;Y)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Card Families(&amp;C)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reader(&amp;R)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RF Mode(&amp;F)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>View(&amp;V)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help(&amp;H)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Whether or not to exit the DEMO?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>app::PortDialog</name>
    <message>
        <source>485方式通讯</source>
        <translation>RS-485 mode</translation>
    </message>
    <message>
        <source>设备地址:</source>
        <translation>Device address:</translation>
    </message>
    <message>
        <source>测试波特率(&amp;T)</source>
        <translation>&amp;Test Baud Rate</translation>
    </message>
    <message>
        <source>Initialize Port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compatibility error!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Initialize port Error!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Baud Rate:%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Port:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Baud Rate:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK(&amp;O)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel(&amp;C)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>app::ShellCommands</name>
    <message>
        <source>Test Error!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Communication Error!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UnKnown Card Type!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cards::CpuCardDialog</name>
    <message>
        <source>CPU卡相关操作</source>
        <translation>CPU Card Operations</translation>
    </message>
    <message>
        <source>非接触 </source>
        <translation>Contactless </translation>
    </message>
    <message>
        <source>设置SAM1错误提示</source>
        <translation>Set SAM1 Error</translation>
    </message>
    <message>
        <source>命令数据最多%1个十六进制字符（255字节），现有%2个。</source>
        <translation>Command data holds at most %1 hexadecimal characters (255 bytes); it has %2.</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>设置附卡座错误提示</source>
        <translation>Set Auxiliary Seat Error</translation>
    </message>
    <message>
        <source>设置SAM2错误提示</source>
        <translation>Set SAM2 Error</translation>
    </message>
    <message>
        <source>设置SAM3错误提示</source>
        <translation>Set SAM3 Error</translation>
    </message>
    <message>
        <source>设置cpu卡参数成功</source>
        <translation>CPU card parameters set</translation>
    </message>
    <message>
        <source>设置cpu卡参数错误</source>
        <translation>Setting the CPU card parameters failed</translation>
    </message>
    <message>
        <source>没有寻到卡!</source>
        <translation>No card found!</translation>
    </message>
    <message>
        <source>错误提示</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>写入长度不正确！</source>
        <translation>Wrong length to write!</translation>
    </message>
    <message>
        <source>接触式CPU卡</source>
        <translation>Contact CPU Card</translation>
    </message>
    <message>
        <source>附卡座</source>
        <translation>Auxiliary seat</translation>
    </message>
    <message>
        <source>卡片复位(&amp;R)</source>
        <translation>&amp;Reset Card</translation>
    </message>
    <message>
        <source>设置CPU参数</source>
        <translation>Set CPU Parameters</translation>
    </message>
    <message>
        <source>卡片协议:</source>
        <translation>Card protocol:</translation>
    </message>
    <message>
        <source>时间参数:</source>
        <translation>Timing:</translation>
    </message>
    <message>
        <source>复位信息:</source>
        <translation>Answer to reset:</translation>
    </message>
    <message>
        <source>含义:</source>
        <translation>Meaning:</translation>
    </message>
    <message>
        <source>发送命令(&amp;S)</source>
        <translation>&amp;Send Command</translation>
    </message>
    <message>
        <source>命令数据:</source>
        <translation>Command data:</translation>
    </message>
    <message>
        <source>返回数据:</source>
        <translation>Response data:</translation>
    </message>
    <message>
        <source>状态字:</source>
        <translation>Status word:</translation>
    </message>
    <message>
        <source>卡片下电(&amp;D)</source>
        <translation>Power &amp;Down Card</translation>
    </message>
    <message>
        <source>退出操作(&amp;E)</source>
        <translation>&amp;Exit</translation>
    </message>
    <message>
        <source>非接触式CPU卡</source>
        <translation>Contactless CPU Card</translation>
    </message>
    <message>
        <source>关闭射频</source>
        <translation>Field Off</translation>
    </message>
    <message>
        <source>射频复位</source>
        <translation>Reset Field</translation>
    </message>
    <message>
        <source>卡片复位</source>
        <translation>Reset Card</translation>
    </message>
    <message>
        <source>发送命令</source>
        <translation>Send Command</translation>
    </message>
    <message>
        <source>Close the RF failed!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset the RF failed!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SAM1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SAM2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SAM3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TypeA</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TypeB</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cards::Fm11rf005Dialog</name>
    <message>
        <source>FM11RF005卡操作</source>
        <translation>FM11RF005 Card</translation>
    </message>
    <message>
        <source>卡序列号</source>
        <translation>Card serial number</translation>
    </message>
    <message>
        <source>长度必须为12！</source>
        <translation>The length must be 12!</translation>
    </message>
    <message>
        <source>装载密码成功！</source>
        <translation>Key loaded!</translation>
    </message>
    <message>
        <source>装载密码错误！</source>
        <translation>Loading the key failed!</translation>
    </message>
    <message>
        <source>无卡！</source>
        <translation>No card!</translation>
    </message>
    <message>
        <source>寻卡请求失败！</source>
        <translation>Card request failed!</translation>
    </message>
    <message>
        <source>寻卡失败</source>
        <translation>Find card failed</translation>
    </message>
    <message>
        <source>校验密码成功！</source>
        <translation>Key verified!</translation>
    </message>
    <message>
        <source>校验密码失败！</source>
        <translation>Key verification failed!</translation>
    </message>
    <message>
        <source>请输入一个在0到15间的数！</source>
        <translation>Enter a number from 0 to 15!</translation>
    </message>
    <message>
        <source>读卡失败！</source>
        <translation>Reading the card failed!</translation>
    </message>
    <message>
        <source>长度必须为8！</source>
        <translation>The length must be 8!</translation>
    </message>
    <message>
        <source>此块为厂商数据块，不可写！</source>
        <translation>This is a manufacturer block and cannot be written!</translation>
    </message>
    <message>
        <source>所要写入的块是密码块,是否确定写入?</source>
        <translation>The block to write is a key block. Write it anyway?</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>写入成功！</source>
        <translation>Written!</translation>
    </message>
    <message>
        <source>写入失败！</source>
        <translation>Writing failed!</translation>
    </message>
    <message>
        <source>装载设备密码</source>
        <translation>Load Device Key</translation>
    </message>
    <message>
        <source>寻卡</source>
        <translation>Find Card</translation>
    </message>
    <message>
        <source>校验密码</source>
        <translation>Verify Key</translation>
    </message>
    <message>
        <source>读卡</source>
        <translation>Read Card</translation>
    </message>
    <message>
        <source>写卡</source>
        <translation>Write Card</translation>
    </message>
    <message>
        <source>地址号</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>数据</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>KEY(12)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cards::Fm11rf32Dialog</name>
    <message>
        <source>FM11RF32卡读操作</source>
        <translation>FM11RF32 Card Read</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>写入的数据</source>
        <translation>Data to write</translation>
    </message>
    <message>
        <source>扇区数据</source>
        <translation>Sector data</translation>
    </message>
    <message>
        <source>请输入一个0到63的整数！</source>
        <translation>Enter an integer from 0 to 63!</translation>
    </message>
    <message>
        <source>寻卡失败</source>
        <translation>Find card failed</translation>
    </message>
    <message>
        <source>校验成功</source>
        <translation>Verified</translation>
    </message>
    <message>
        <source>校验失败</source>
        <translation>Verification failed</translation>
    </message>
    <message>
        <source>读卡失败%1</source>
        <translation>Reading failed %1</translation>
    </message>
    <message>
        <source>请选择块!</source>
        <translation>Choose a block!</translation>
    </message>
    <message>
        <source>数据长度必须为32</source>
        <translation>The data must be 32 long</translation>
    </message>
    <message>
        <source>所要写入的块是密码块,是否确定写入?</source>
        <translation>The block to write is a key block. Write it anyway?</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>写卡失败!</source>
        <translation>Writing the card failed!</translation>
    </message>
    <message>
        <source>A套密码</source>
        <translation>Key A</translation>
    </message>
    <message>
        <source>B套密码</source>
        <translation>Key B</translation>
    </message>
    <message>
        <source>选择模式</source>
        <translation>Request Mode</translation>
    </message>
    <message>
        <source>扇区号</source>
        <translation>Sector</translation>
    </message>
    <message>
        <source>校验密码</source>
        <translation>Verify Key</translation>
    </message>
    <message>
        <source>读出数据</source>
        <translation>Read Data</translation>
    </message>
    <message>
        <source>写入数据</source>
        <translation>Write Data</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>IDEL(0)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ALL(1)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cards::MifareDesDialog</name>
    <message>
        <source>Mifare Des读写操作</source>
        <translation>Mifare DES Read and Write</translation>
    </message>
    <message>
        <source>寻卡错误：%1</source>
        <translation>Find card error: %1</translation>
    </message>
    <message>
        <source>此卡不是 MF DES卡</source>
        <translation>This card is not an MF DES card</translation>
    </message>
    <message>
        <source>错误提示</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>请先输入命令！</source>
        <translation>Enter a command first!</translation>
    </message>
    <message>
        <source>命令数据最多%1个十六进制字符（128字节），现有%2个。</source>
        <translation>Command data holds at most %1 hexadecimal characters (128 bytes); it has %2.</translation>
    </message>
    <message>
        <source>卡片复位(&amp;R)</source>
        <translation>&amp;Reset Card</translation>
    </message>
    <message>
        <source>复位信息：</source>
        <translation>Answer to reset:</translation>
    </message>
    <message>
        <source>含义：</source>
        <translation>Meaning:</translation>
    </message>
    <message>
        <source>发送命令(&amp;S)</source>
        <translation>&amp;Send Command</translation>
    </message>
    <message>
        <source>命令数据：</source>
        <translation>Command data:</translation>
    </message>
    <message>
        <source>返回数据：</source>
        <translation>Response data:</translation>
    </message>
    <message>
        <source>状态字：</source>
        <translation>Status word:</translation>
    </message>
</context>
<context>
    <name>cards::Shc1102Dialog</name>
    <message>
        <source>SHC1102卡读写操作</source>
        <translation>SHC1102 Card Read and Write</translation>
    </message>
    <message>
        <source>无卡，请放卡在感应区内!!</source>
        <translation>No card: put a card on the reader!!</translation>
    </message>
    <message>
        <source>寻卡错误!!</source>
        <translation>Find card error!!</translation>
    </message>
    <message>
        <source>此卡不是ShC1102卡</source>
        <translation>This card is not an SHC1102 card</translation>
    </message>
    <message>
        <source>密码长度错误，必须为8位</source>
        <translation>Wrong key length: it must be 8 digits</translation>
    </message>
    <message>
        <source>核对密码成功！！</source>
        <translation>Password checked!!</translation>
    </message>
    <message>
        <source>核对密码错误！！</source>
        <translation>Password check failed!!</translation>
    </message>
    <message>
        <source>读卡错误！！</source>
        <translation>Read error!!</translation>
    </message>
    <message>
        <source>读卡成功!!!</source>
        <translation>Read!!!</translation>
    </message>
    <message>
        <source>此卡为厂商数据块，不能修改</source>
        <translation>This is a manufacturer block and cannot be changed</translation>
    </message>
    <message>
        <source>此卡为密码块，真的要修改吗？</source>
        <translation>This is the password block. Really change it?</translation>
    </message>
    <message>
        <source>错误:数据长度应该为8</source>
        <translation>Error: the data must be 8 long</translation>
    </message>
    <message>
        <source>写卡成功!!!</source>
        <translation>Written!!!</translation>
    </message>
    <message>
        <source>写卡错误</source>
        <translation>Write error</translation>
    </message>
    <message>
        <source>输入密码(十六进制):</source>
        <translation>Password (hexadecimal):</translation>
    </message>
    <message>
        <source>输入块地址( 0 - 15 ):</source>
        <translation>Block address (0 - 15):</translation>
    </message>
    <message>
        <source>读写数据(十六进制):</source>
        <translation>Data (hexadecimal):</translation>
    </message>
    <message>
        <source>核对密码(&amp;C)</source>
        <translation>&amp;Check Password</translation>
    </message>
    <message>
        <source>读  卡(&amp;R)</source>
        <translation>&amp;Read</translation>
    </message>
    <message>
        <source>写  卡(&amp;W)</source>
        <translation>&amp;Write</translation>
    </message>
</context>
<context>
    <name>cards::UltralightDialog</name>
    <message>
        <source>MF Ultra Light卡读写操作</source>
        <translation>MF Ultralight Card Read and Write</translation>
    </message>
    <message>
        <source>地址号溢出，必须为0-15</source>
        <translation>Address out of range: it must be 0-15</translation>
    </message>
    <message>
        <source>无卡</source>
        <translation>No card</translation>
    </message>
    <message>
        <source>此卡不是 Ultra light 卡</source>
        <translation>This card is not an Ultralight card</translation>
    </message>
    <message>
        <source>寻卡成功</source>
        <translation>Card found</translation>
    </message>
    <message>
        <source>读卡成功</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>块%1不是数据块，确实要写吗？</source>
        <translation>Block %1 is not a data block. Really write it?</translation>
    </message>
    <message>
        <source>数据长度必须为8</source>
        <translation>The data must be 8 long</translation>
    </message>
    <message>
        <source>写卡成功</source>
        <translation>Written</translation>
    </message>
    <message>
        <source>输入块地址( 0-15 )</source>
        <translation>Block address (0-15)</translation>
    </message>
    <message>
        <source>读写数据(十六进制)</source>
        <translation>Data (hexadecimal)</translation>
    </message>
    <message>
        <source>寻 卡(&amp;F)</source>
        <translation>&amp;Find Card</translation>
    </message>
    <message>
        <source>读 卡(&amp;R)</source>
        <translation>&amp;Read</translation>
    </message>
    <message>
        <source>写 卡(&amp;W)</source>
        <translation>&amp;Write</translation>
    </message>
</context>
<context>
    <name>device::DevicePanelDialog</name>
    <message>
        <source>设备操作</source>
        <translation>Device Operations</translation>
    </message>
    <message>
        <source>信息提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>蜂鸣失败!</source>
        <translation>Beep failed!</translation>
    </message>
    <message>
        <source>显示失败!</source>
        <translation>Display failed!</translation>
    </message>
    <message>
        <source>设置时间失败!</source>
        <translation>Setting the time failed!</translation>
    </message>
    <message>
        <source>设置亮度失败!</source>
        <translation>Setting the brightness failed!</translation>
    </message>
    <message>
        <source>设置显示格式失败!</source>
        <translation>Setting the display format failed!</translation>
    </message>
    <message>
        <source>设置显示控制失败!</source>
        <translation>Setting the display control failed!</translation>
    </message>
    <message>
        <source>蜂鸣时间(单位 10毫秒)</source>
        <translation>Beep time (10 ms units)</translation>
    </message>
    <message>
        <source>蜂鸣(&amp;B)</source>
        <translation>&amp;Beep</translation>
    </message>
    <message>
        <source>显示数值(8位)</source>
        <translation>Display value (8 digits)</translation>
    </message>
    <message>
        <source>显示(&amp;D)</source>
        <translation>&amp;Display</translation>
    </message>
    <message>
        <source>日期时间</source>
        <translation>Date and time</translation>
    </message>
    <message>
        <source>时间(&amp;T)</source>
        <translation>&amp;Time</translation>
    </message>
    <message>
        <source>显示亮度(0-15)</source>
        <translation>Brightness (0-15)</translation>
    </message>
    <message>
        <source>亮度(&amp;L)</source>
        <translation>Brightness(&amp;L)</translation>
    </message>
    <message>
        <source>显示格式</source>
        <translation>Display Format</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>显示控制</source>
        <translation>Display Control</translation>
    </message>
    <message>
        <source>主机控制</source>
        <translation>Host</translation>
    </message>
    <message>
        <source>设备控制</source>
        <translation>Reader</translation>
    </message>
    <message>
        <source>退出(&amp;E)</source>
        <translation>&amp;Exit</translation>
    </message>
    <message>
        <source>注：显示、时间、亮度按钮仅适用于TR720A读写器</source>
        <translation>Note: Display, Time and Brightness apply to TR720A readers only</translation>
    </message>
</context>
<context>
    <name>device::Rs485Dialog</name>
    <message>
        <source>485地址号方式下的相关操作：</source>
        <translation>RS-485 Address Operations</translation>
    </message>
    <message>
        <source>设备地址</source>
        <translation>Device address</translation>
    </message>
    <message>
        <source>确认当前设备地址成功！</source>
        <translation>Current device address confirmed!</translation>
    </message>
    <message>
        <source>改变当前设备地址成功！</source>
        <translation>Device address changed!</translation>
    </message>
    <message>
        <source>改变当前设备地址失败！</source>
        <translation>Changing the device address failed!</translation>
    </message>
    <message>
        <source>改变波特率成功，请复位读写器电源并重新运行演示程序！</source>
        <translation>Baud rate changed: switch the reader off and on, then start the program again!</translation>
    </message>
    <message>
        <source>改变波特率失败！</source>
        <translation>Changing the baud rate failed!</translation>
    </message>
    <message>
        <source>确认地址(&amp;O)</source>
        <translation>C&amp;onfirm Address</translation>
    </message>
    <message>
        <source>改变地址(&amp;A)</source>
        <translation>Change &amp;Address</translation>
    </message>
    <message>
        <source>选择改变波特率：</source>
        <translation>New baud rate:</translation>
    </message>
    <message>
        <source>改变波特率(&amp;B)</source>
        <translation>Change &amp;Baud Rate</translation>
    </message>
    <message>
        <source>退 出(&amp;E)</source>
        <translation>&amp;Exit</translation>
    </message>
    <message>
        <source>仅限于TR720A_485地址方式</source>
        <translation>TR720A_485 address mode only</translation>
    </message>
</context>
<context>
    <name>device::UserDataDialog</name>
    <message>
        <source>信息提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>读写用户自定义信息</source>
        <translation>Reader User Data</translation>
    </message>
    <message>
        <source>一次最多读出%1个字节!</source>
        <translation>At most %1 bytes can be read at once!</translation>
    </message>
    <message>
        <source>读错误</source>
        <translation> read error</translation>
    </message>
    <message>
        <source>用户数据最多%1个字符!</source>
        <translation>User data holds at most %1 characters!</translation>
    </message>
    <message>
        <source>写入成功!</source>
        <translation>Written!</translation>
    </message>
    <message>
        <source>写入错误!</source>
        <translation>Write error!</translation>
    </message>
    <message>
        <source>偏移地址：</source>
        <translation>Offset:</translation>
    </message>
    <message>
        <source>长度：</source>
        <translation>Length:</translation>
    </message>
    <message>
        <source>用户数据：</source>
        <translation>User data:</translation>
    </message>
    <message>
        <source>读 出(&amp;R)</source>
        <translation>&amp;Read</translation>
    </message>
    <message>
        <source>写 入(&amp;W)</source>
        <translation>&amp;Write</translation>
    </message>
    <message>
        <source>退 出(&amp;E)</source>
        <translation>&amp;Exit</translation>
    </message>
</context>
<context>
    <name>engines::AutoTestDialog</name>
    <message>
        <source>Automatic Test: results</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 good, %2 faulty in %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Good cards</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Faulty cards</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cards</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Good and faulty cards per minute</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time per card</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Chart...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Automatic Test</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dump</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start Test(&amp;B)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop Test(&amp;S)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit Test(&amp;E)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key Mode:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key A</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key B</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Eligible Card：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fault Card：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Card SN：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Beep</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Count Show</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HALT Mode</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>engines::BlockParamDialog</name>
    <message>
        <source>读卡操作</source>
        <translation>Read Block</translation>
    </message>
    <message>
        <source>写卡操作</source>
        <translation>Write Block</translation>
    </message>
    <message>
        <source>块地址:</source>
        <translation>Block:</translation>
    </message>
    <message>
        <source>数据:</source>
        <translation>Data:</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>engines::ClearCardDialog</name>
    <message>
        <source>写块1错误</source>
        <translation>Writing block 1 failed</translation>
    </message>
    <message>
        <source>写块2错误</source>
        <translation>Writing block 2 failed</translation>
    </message>
    <message>
        <source>写块i1错误</source>
        <translation>Writing block i1 failed</translation>
    </message>
    <message>
        <source>写块i2错误</source>
        <translation>Writing block i2 failed</translation>
    </message>
    <message>
        <source>写块i3错误</source>
        <translation>Writing block i3 failed</translation>
    </message>
    <message>
        <source>清卡工具</source>
        <translation>Card Clearing Tool</translation>
    </message>
    <message>
        <source>开始寻卡，请将卡放在读写器上。</source>
        <translation>Looking for cards: put a card on the reader.</translation>
    </message>
    <message>
        <source>开始寻卡，请稍候......</source>
        <translation>Looking for cards, please wait......</translation>
    </message>
    <message>
        <source>寻卡尚未开始</source>
        <translation>Not looking for cards yet</translation>
    </message>
    <message>
        <source>停止寻卡.</source>
        <translation>Stopped looking for cards.</translation>
    </message>
    <message>
        <source>清卡中，请稍候......</source>
        <translation>Clearing the card, please wait......</translation>
    </message>
    <message>
        <source>校验0区密码错误</source>
        <translation>Verifying the key of sector 0 failed</translation>
    </message>
    <message>
        <source>校验密码%1错误</source>
        <translation>Verifying the key of sector %1 failed</translation>
    </message>
    <message>
        <source>清FM11rf32成功</source>
        <translation>FM11RF32 card cleared</translation>
    </message>
    <message>
        <source>清M1卡成功</source>
        <translation>M1 card cleared</translation>
    </message>
    <message>
        <source>该工具是对M1卡及FM11RF32卡的数据区清0或全F</source>
        <translation>Fills the data blocks of M1 and FM11RF32 cards with 00 or FF</translation>
    </message>
    <message>
        <source>写数据</source>
        <translation>Data to Write</translation>
    </message>
    <message>
        <source>选择卡型</source>
        <translation>Card Type</translation>
    </message>
    <message>
        <source>清卡</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
</context>
<context>
    <name>engines::IntensifyTestDialog</name>
    <message>
        <source>Intensify Test: results</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 steps passed, %2 failed in %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Steps passed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Steps failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Steps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Steps passed and failed per minute</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time per pass</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Chart...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Intensify Test</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please select the operation that you want to Add!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please select the operation that you want to Delete!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please select the operation that you want to Update!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File format Error!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The command file holds more than %1 operations!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sure to clear the ListBox of the result?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add(&amp;A)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete(&amp;D)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modify(&amp;M)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load...(&amp;L)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save...(&amp;S)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Continuum Operation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HALT Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ERROR Ceaseless</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Test(&amp;T)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop(&amp;P)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit(&amp;E)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>engines::KeyParamDialog</name>
    <message>
        <source>装载密码</source>
        <translation>Load Key</translation>
    </message>
    <message>
        <source>校验密码</source>
        <translation>Verify Key</translation>
    </message>
    <message>
        <source>密码组</source>
        <translation>Key set</translation>
    </message>
    <message>
        <source>密码:</source>
        <translation>Key:</translation>
    </message>
    <message>
        <source>密码套:</source>
        <translation>Key type:</translation>
    </message>
    <message>
        <source>A套密码</source>
        <translation>Key A</translation>
    </message>
    <message>
        <source>B套密码</source>
        <translation>Key B</translation>
    </message>
    <message>
        <source>扇区选择:</source>
        <translation>Sector:</translation>
    </message>
    <message>
        <source>扇区范围0-63</source>
        <translation>Sectors 0-63</translation>
    </message>
    <message>
        <source>OK(&amp;O)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>engines::ModifyKeyParamDialog</name>
    <message>
        <source>修改密码</source>
        <translation>Modify Key</translation>
    </message>
    <message>
        <source>控制字节的取反校验不符，写入后该扇区将永久锁死，请重新修改！</source>
        <translation>The access bits do not match their inverted copy: written, they would lock the sector for good. Change them!</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>缺省控制字节被修改，请确认是否正确！
按&lt;确定&gt;确认修改，按&lt;取消&gt;重新修改</source>
        <translation>The default access bits were changed: please check them!
Press &lt;OK&gt; to keep the change, &lt;Cancel&gt; to change them again</translation>
    </message>
    <message>
        <source>扇区：</source>
        <translation>Sector:</translation>
    </message>
    <message>
        <source>扇区范围0-63</source>
        <translation>Sectors 0-63</translation>
    </message>
    <message>
        <source>A密码:</source>
        <translation>Key A:</translation>
    </message>
    <message>
        <source>B密码:</source>
        <translation>Key B:</translation>
    </message>
    <message>
        <source>控制字节:</source>
        <translation>Access bits:</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>engines::ResultsWindow</name>
    <message>
        <source>1 second</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Minute</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pass</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Milliseconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Summary of the results</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The results could not be written to %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Export CSV...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>keys::LoadKeyDialog</name>
    <message>
        <source>Key Mode1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key Mode2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key Mode3</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>keys::LoadKeyDialogBase</name>
    <message>
        <source>Load Device Key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sector keys</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sectors</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key set</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The key file is too short: %1 keys need %2 bytes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please select the row that you want to modify!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download Key Error!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download Key OK!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key A</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key B</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Key File(&amp;O)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Key File(&amp;S)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download Device Key(&amp;L)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit(&amp;E)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modify Current Selection(&amp;C)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fast Selecting Key</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>mifare::AuthenticationDialog</name>
    <message>
        <source>Authentication</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key Mode1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key Mode2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key Mode3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SectorNo overflow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find card Error!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Authentication OK!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Authentication Error!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key A</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key B</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sector NO</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Authentication(&amp;A)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit(&amp;E)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>mifare::BlockReadWriteDialog</name>
    <message>
        <source>Warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Card Read and Write</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Address Range%1-%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read Error=%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write OK!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write Error!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BlockNo.:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ASCII:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HEX:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Access conditions:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read(&amp;R)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write By HEX(&amp;H)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write By &amp;ASCII</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit(&amp;E)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>mifare::ValueOperationDialog</name>
    <message>
        <source>Value Operation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key A</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key B</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SectorNO</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Relative Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Initialize Value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read Value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Decrement</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Increment</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>mifare::WholeCardDialog</name>
    <message>
        <source>写0区%1块失败!</source>
        <translation>Writing block %1 of sector 0 failed!</translation>
    </message>
    <message>
        <source>读0区%1块失败!</source>
        <translation>Reading block %1 of sector 0 failed!</translation>
    </message>
    <message>
        <source>写块%1失败!</source>
        <translation>Writing block %1 failed!</translation>
    </message>
    <message>
        <source>读块%1失败!</source>
        <translation>Reading block %1 failed!</translation>
    </message>
    <message>
        <source>M1 Read and Write</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sector %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please select sector!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find card Error!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verify Key of Sector%1 Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read Block%1 Error!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please select the block to write!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Length must be 32!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write Error!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read Error!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verify key of Sector0 error!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verify Key of Sector%1 Error!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear card Success!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>KEY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key A</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key B</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Block data:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear with</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>session::Command</name>
    <message>
        <source>Open Port(&amp;I)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ready to Initialize Port
 Initialization</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close Port(&amp;C)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ready to Close Port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load Device Key(&amp;L)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ready to load device Key
 Download Key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit(&amp;X)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit Programme</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set Card Type As MIFARE ONE </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Test Card Type(&amp;T)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Test Card Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Authentication(&amp;P)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verify Key of the Card
 Authentication</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read and Write(&amp;Z)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Card Read and Write
 Read and Write</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Automatic Test(&amp;A)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Card&apos;s Automatic Test
 Test</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Intensify Test(&amp;Q)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Intensify Test
 Test</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Value Operation(&amp;V)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>M1 Card Read and Write</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设备操作</source>
        <translation>Device Operations</translation>
    </message>
    <message>
        <source>准备设备蜂鸣及显示操作
设备操作</source>
        <translation>Ready for the reader&apos;s buzzer and display
Device Operations</translation>
    </message>
    <message>
        <source>Set Card Type As MIFARE LIGHT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CPU卡相关操作(&amp;C)</source>
        <translation>&amp;CPU Card Operations</translation>
    </message>
    <message>
        <source>SHC1102卡读写操作(&amp;H)</source>
        <translation>S&amp;HC1102 Card Read and Write</translation>
    </message>
    <message>
        <source>Mifare Des读写操作(&amp;D)</source>
        <translation>Mifare &amp;DES Read and Write</translation>
    </message>
    <message>
        <source>MF Ultra Light卡读写操作(&amp;L)</source>
        <translation>MF Ultra&amp;light Card Read and Write</translation>
    </message>
    <message>
        <source>FM11RF32卡读操作(&amp;F)</source>
        <translation>&amp;FM11RF32 Card Read</translation>
    </message>
    <message>
        <source>FM11RF005卡操作(&amp;G)</source>
        <translation>FM11RF005 Card(&amp;G)</translation>
    </message>
    <message>
        <source>读写用户自定义信息(&amp;U)</source>
        <translation>Reader &amp;User Data</translation>
    </message>
    <message>
        <source>读写用户信息
信息操作</source>
        <translation>Read and write the reader&apos;s user data
User Data</translation>
    </message>
    <message>
        <source>485地址号方式下的相关操作(&amp;R)</source>
        <translation>&amp;RS-485 Address Operations</translation>
    </message>
    <message>
        <source>设置设备地址，确认当前地址操作，改波特率
设备操作</source>
        <translation>Set the device address, confirm the current address, change the baud rate
Device Operations</translation>
    </message>
    <message>
        <source>清卡工具(&amp;K)</source>
        <translation>Card Clearing Tool(&amp;K)</translation>
    </message>
    <message>
        <source>ISO 14443 Type A(&amp;A)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ISO 14443 Type B(&amp;B)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ISO 15693(&amp;I)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help Topics(&amp;T)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tool Bar(&amp;T)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show or Hind Tool Bar 
显隐工具栏</source>
        <translation>Show or Hide Tool Bar
Tool Bar</translation>
    </message>
    <message>
        <source>Status Bar(&amp;S)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show or Hind Status Bar 
显隐状态栏</source>
        <translation>Show or Hide Status Bar
Status Bar</translation>
    </message>
    <message>
        <source>Reader Version(&amp;V)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About TAPLAB(&amp;A)...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Programme Information,Version and Copyright
 About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Protocol Trace(&amp;P)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show every exchange with the reader as it happens
 Protocol Trace</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>session::KeySets</name>
    <message>
        <source>第一套密码</source>
        <translation>Key set 1</translation>
    </message>
    <message>
        <source>第二套密码</source>
        <translation>Key set 2</translation>
    </message>
    <message>
        <source>第三套密码</source>
        <translation>Key set 3</translation>
    </message>
</context>
<context>
    <name>trace::ExchangeTable</name>
    <message>
        <source>Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Operation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Arguments</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Answer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Duration</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>trace::TraceWindow</name>
    <message>
        <source>Protocol Trace</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Operation, port, argument or status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Filter:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exchanges</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Save as pcapng...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>C&amp;lear</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Another watcher holds the exchanges; none is listed here.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 exchange, %1 shown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 exchanges, %2 shown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>; %1 older ones dropped from the list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No trace is being written, so there is nothing to save.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>; %1 older ones dropped from the trace file</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ui</name>
    <message>
        <source>%v of %m sectors</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ui::Form</name>
    <message>
        <source>“请填入一个在%1和%2之间的整数。”</source>
        <translation>&quot;Enter an integer between %1 and %2.&quot;</translation>
    </message>
    <message>
        <source>请键入一个整数。</source>
        <translation>Enter an integer.</translation>
    </message>
    <message>
        <source>“请填入一个正整数。”</source>
        <translation>&quot;Enter a positive integer.&quot;</translation>
    </message>
    <message>
        <source>“请填入不多于%1个的字符。”</source>
        <translation>&quot;Enter no more than %1 characters.&quot;</translation>
    </message>
</context>
<context>
    <name>ui::PassBar</name>
    <message>
        <source>Progress</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
