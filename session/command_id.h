// Command identifiers the main window accepts, from its menus, its toolbar,
// its keyboard shortcuts or sent to it directly.
#pragma once

namespace session::command {

enum Id : int {
    OpenPort = 32771,
    LoadDeviceKey = 32772,
    DevicePanel = 32773,
    SetMifareOne = 32774,
    SetMifareLight = 32775,
    Authentication = 32777,
    ReadAndWrite = 32778,
    ClosePort = 32779,
    TestCardType = 32780,
    AutomaticTest = 32784,
    CpuCard = 32786,
    UserData = 32787,
    IntensifyTest = 32788,
    SetMifareS70 = 32789,
    Rs485 = 32791,
    Shc1102Card = 32792,
    SetMifarePro = 32793,
    SetShc1102 = 32794,
    DesCard = 32795,
    SetMifareDes = 32796,
    UltralightCard = 32797,
    SetUltralight = 32798,
    HelpTopics = 32800,
    SetFm11rf32 = 32801,
    ValueOperation = 32809,
    ClearingTool = 32813,
    Fm11rf32Card = 32815,
    M1ReadAndWrite = 32816,
    ReaderVersion = 32817,
    SetFm11rf005 = 32819,
    Fm11rf005Card = 32820,
    RfTypeA = 32822,
    RfTypeB = 32823,
    Rf15693 = 32824,
    ProtocolTrace = 32830,
    About = 57664,
    Exit = 57665,
    ViewToolBar = 59392,
    ViewStatusBar = 59393,
};

} // namespace session::command
