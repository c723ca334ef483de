/*
 * vqrf32.h - reader-access library for 13.56 MHz contactless card readers.
 *
 * Every operation is synchronous. vq_init and vq_init_485 return a reader
 * handle (greater than 0 when open, a negative VQ_INIT_* code otherwise);
 * every other operation returns a 16-bit status, 0 on success, one of the
 * VQ_* codes below otherwise. docs/reader-library.md lists every status,
 * every output buffer's size, the port mapping and the environment.
 *
 * Input texts of a fixed or bounded length (keys: 12 digits, blocks: 32, the
 * clock: 14, the display: at most 16 characters) end with a NUL terminator:
 * the library reads one character past the longest valid text to see that
 * it ends there. Texts read for a count (vq_swr_eepromhex, vq_cpuapdu_hex,
 * vq_pro_commandhex, vq_pro_commandlink_hex: 2 x length digits; a_hex:
 * digitCount rounded down to even) need no terminator, and nothing after
 * those digits is read.
 */
#ifndef VQRF32_H
#define VQRF32_H

#include <stdint.h>

#if defined(_WIN32)
#define VQRF32_API __declspec(dllexport)
#elif defined(__GNUC__)
#define VQRF32_API __attribute__((visibility("default")))
#else
#define VQRF32_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Port numbers: 0-19 are COM1-COM20, VQRF32_USB the USB reader. */
#define VQRF32_USB 100

/* Statuses. */
#define VQ_OK 0
#define VQ_NO_CARD 1           /* no card answered in the field */
#define VQ_ERR_AUTH 2          /* the card refused the key */
#define VQ_ERR_ACCESS 3        /* the card's access bits forbid the operation */
#define VQ_ERR_NOT_VALUE 4     /* the block does not hold a valid value */
#define VQ_ERR_ARG 5           /* bad argument (range, null pointer, text) */
#define VQ_ERR_NOT_SELECTED 6  /* no card selected, or the sector is not authenticated */
#define VQ_ERR_NOT_SUPPORTED 7 /* not supported by this card or reader */
#define VQ_ERR_LINK 8          /* link failure or time-out: the reader did not answer */
#define VQ_ERR_HANDLE 9        /* the handle is not open */
#define VQ_ERR_OVERFLOW 10     /* a value operation would leave the 32-bit range */

/* Negative results of vq_init and vq_init_485. */
#define VQ_INIT_BAD_ARG (-1)        /* port number or baud rate out of range */
#define VQ_INIT_NO_PORT (-2)        /* the port cannot be opened */
#define VQ_INIT_NO_ANSWER (-3)      /* the port opened but no reader answered */
#define VQ_INIT_TOO_MANY (-4)       /* too many handles are open */
#define VQ_INIT_INCOMPATIBLE (-115) /* the reader speaks another protocol generation */

/* Sizes of the output buffers, NUL terminator included where text. */
#define VQ_VERSION_SIZE 100
#define VQ_BLOCK_SIZE 16
#define VQ_BLOCK_HEX_SIZE 33
#define VQ_EEPROM_SIZE 512
#define VQ_SETTINGS_SIZE 16
#define VQ_KEY_SECTORS 64      /* sectors of key memory per key set and key */
#define VQ_ANSWER_HEX_SIZE 511 /* 255 bytes as hexadecimal text */
#define VQ_REQUEST_B_SIZE 256

/* Port */
VQRF32_API int32_t vq_init(int16_t port, int32_t baud);
VQRF32_API int32_t vq_init_485(int16_t port, int32_t baud);
VQRF32_API int16_t vq_exit(int32_t h);
VQRF32_API int16_t vq_set_addr(uint8_t address);
VQRF32_API int16_t vq_change_addr(int32_t h, uint8_t address);
VQRF32_API int16_t vq_changebaud_485(int32_t h, int32_t baud);
VQRF32_API int16_t vq_getver(int32_t h, char* version);

/* Reader peripherals */
VQRF32_API int16_t vq_beep(int32_t h, uint16_t duration10ms);
VQRF32_API int16_t vq_disp_str(int32_t h, const char* text);
VQRF32_API int16_t vq_disp_mode(int32_t h, uint8_t mode);
VQRF32_API int16_t vq_ctl_mode(int32_t h, uint8_t mode);
VQRF32_API int16_t vq_setbright(int32_t h, uint8_t level);
VQRF32_API int16_t vq_settimehex(int32_t h, const char* time14);
VQRF32_API int16_t srd_alleeprom(int32_t h, uint8_t offset, uint8_t length, uint8_t* settings);
VQRF32_API int16_t vq_srd_eeprom(int32_t h, int32_t offset, int32_t length, uint8_t* data);
VQRF32_API int16_t vq_swr_eeprom(int32_t h, int32_t offset, int32_t length, const uint8_t* data);
VQRF32_API int16_t vq_srd_eepromhex(int32_t h, int32_t offset, int32_t length, char* text);
VQRF32_API int16_t vq_swr_eepromhex(int32_t h, int32_t offset, int32_t length, const char* text);

/* RF and card requests */
VQRF32_API int16_t vq_config_card(int32_t h, uint8_t mode);
VQRF32_API int16_t vq_reset(int32_t h, uint16_t msec);
VQRF32_API int16_t vq_request(int32_t h, uint8_t mode, uint16_t* tagType);
VQRF32_API int16_t vq_request_shc1102(int32_t h, uint8_t mode, uint16_t* tagType);
VQRF32_API int16_t vq_anticoll(int32_t h, uint8_t bcnt, uint32_t* serial);
VQRF32_API int16_t vq_anticoll2(int32_t h, uint8_t bcnt, uint32_t* serial);
VQRF32_API int16_t vq_select(int32_t h, uint32_t serial, uint8_t* size);
VQRF32_API int16_t vq_select2(int32_t h, uint32_t serial, uint8_t* size);
VQRF32_API int16_t vq_card(int32_t h, uint8_t mode, uint32_t* serial);
VQRF32_API int16_t vq_halt(int32_t h);

/* MIFARE */
VQRF32_API int16_t vq_load_key_hex(int32_t h, uint8_t keyMode, uint8_t sector, const char* key12);
VQRF32_API int16_t vq_authentication(int32_t h, uint8_t keyMode, uint8_t sector);
VQRF32_API int16_t vq_authentication_passaddr(int32_t h, uint8_t keyMode, uint8_t block, const uint8_t* key6);
VQRF32_API int16_t vq_authentication_passaddr_hex(int32_t h, uint8_t keyMode, uint8_t block,
                                                  const char* key12);
VQRF32_API int16_t vq_read(int32_t h, uint8_t block, uint8_t* data16);
VQRF32_API int16_t vq_read_hex(int32_t h, uint8_t block, char* text33);
VQRF32_API int16_t vq_write(int32_t h, uint8_t block, const uint8_t* data16);
VQRF32_API int16_t vq_write_hex(int32_t h, uint8_t block, const char* text32);
VQRF32_API int16_t vq_readval(int32_t h, uint8_t block, int32_t* value);
VQRF32_API int16_t vq_initval(int32_t h, uint8_t block, int32_t value);
VQRF32_API int16_t vq_increment(int32_t h, uint8_t block, int32_t value);
VQRF32_API int16_t vq_decrement(int32_t h, uint8_t block, int32_t value);

/* CPU cards and SAMs */
VQRF32_API int16_t vq_pro_resethex(int32_t h, uint8_t* length, char* answer);
VQRF32_API int16_t vq_pro_commandhex(int32_t h, uint8_t length, const char* command, uint8_t* answerLength,
                                     char* answer, uint8_t timeout);
VQRF32_API int16_t vq_pro_commandlink_hex(int32_t h, uint8_t length, const char* command,
                                          uint8_t* answerLength, char* answer, uint8_t timeout,
                                          uint8_t frameSize);
VQRF32_API int16_t vq_pro_halt(int32_t h);
VQRF32_API int16_t vq_request_b(int32_t h, uint8_t afi, uint8_t slots, uint8_t mode, uint8_t* answer);
VQRF32_API int16_t vq_attrib(int32_t h, const uint8_t* pupi4, uint8_t cid);
VQRF32_API int16_t vq_setcpu(int32_t h, uint8_t slot);
VQRF32_API int16_t vq_setcpupara(int32_t h, uint8_t slot, uint8_t protocol, uint8_t etu);
VQRF32_API int16_t vq_cpureset_hex(int32_t h, uint8_t* length, char* answer);
VQRF32_API int16_t vq_cpuapdu_hex(int32_t h, uint8_t length, const char* apdu, uint8_t* answerLength,
                                  char* answer);
VQRF32_API int16_t vq_cpudown(int32_t h);

/* Other cards */
VQRF32_API int16_t vq_auth_shc1102(int32_t h, const uint8_t* password4);
VQRF32_API int16_t vq_read_shc1102(int32_t h, uint8_t block, uint8_t* data4);
VQRF32_API int16_t vq_write_shc1102(int32_t h, uint8_t block, const uint8_t* data4);
VQRF32_API int16_t vq_getsnr_fm11rf005_hex(int32_t h, char* serial9);
VQRF32_API int16_t vq_read_fm11rf005_hex(int32_t h, uint8_t address, char* data9);
VQRF32_API int16_t vq_write_fm11rf005_hex(int32_t h, uint8_t address, const char* data8);

/* Extension: the protocol trace. Every exchange of every handle goes to a
 * pcapng file (docs/protocol.md, "Traces"), keys and passwords replaced by
 * zeros unless keepKeys is 1. VQRF32_TRACE=FILE starts one when the library
 * is first used. A trace that cannot be written stops by itself and never
 * fails an operation. vq_trace_start gives VQ_ERR_ARG for a null or empty
 * path, a file that cannot be created, a symbolic link to a file (a trace
 * never writes through one) or a FIFO nobody reads (a trace running stops
 * either way). vq_trace_stop gives VQ_ERR_ARG when the trace stopped by
 * itself, or its last records could not be written: the file does not hold
 * every exchange. */
VQRF32_API int16_t vq_trace_start(const char* path, uint8_t keepKeys);
VQRF32_API int16_t vq_trace_stop(void);
/* Records go to the file in batches, within 100 ms and after every exchange
 * of a millisecond or more; vq_trace_flush writes what waits at once, for a
 * copy of the file that must hold every exchange so far. */
VQRF32_API int16_t vq_trace_flush(void);

/* Extension: a bounded trace. The trace running keeps its latest `files`
 * files of at most bytesPerFile bytes each, from its next record on: FILE
 * (the newest), FILE.1, ... FILE.<files - 1> (the oldest), each a whole
 * pcapng file; a record larger than the bound is alone in its file. 0 files:
 * unbounded. A trace starts bounded as VQRF32_TRACE_MAX=FILESxSIZE says
 * (8x64M: 8 files of 64 MiB), else unbounded, and deletes the FILE.1, FILE.2
 * ... an earlier trace left. VQ_ERR_ARG when no trace runs, or for more than
 * 1000 files or files of fewer than 4096 bytes (the bound stays). Only a
 * regular file is rotated, never a pipe. vq_trace_dropped tells how many
 * exchanges went with the files the running trace deleted. */
VQRF32_API int16_t vq_trace_limit(uint32_t files, uint64_t bytesPerFile);
VQRF32_API int16_t vq_trace_dropped(uint64_t* exchanges);

/* Extension: watching the exchanges as they happen. The watcher is called on
 * the thread of each exchange, after its answer or its time-out, with the
 * exchange told in words, keys and passwords replaced by zeros; its pointers
 * hold during the call only. One watcher at a time; a null watcher stops
 * watching, and returns only when no call of the last one is running. A
 * watcher must return quickly and must not call the library. */
typedef struct vq_exchange {
    int64_t started;     /* when the request went out: microseconds since 1970 */
    int32_t duration;    /* microseconds until the answer came or the wait ended */
    int16_t port;        /* as vq_init was given it */
    int32_t handle;      /* 0 during vq_init and vq_init_485 */
    uint8_t op;          /* the operation's code (docs/protocol.md) */
    const char* name;    /* its name: "Read" */
    const char* request; /* the request's fields: "block=4" */
    const char* answer;  /* the answer's fields; "" when it has none */
    int16_t status;      /* the reader's status; VQ_ERR_LINK when no usable answer came */
} vq_exchange;
typedef void (*vq_watcher)(const vq_exchange* exchange, void* context);
VQRF32_API int16_t vq_trace_watch(vq_watcher watcher, void* context);

/* Extension: statuses and open failures in words, in English, for a user
 * to read. vq_status_text gives what a status (0-10) or a failed vq_init's
 * result (-1 to -4, -115) means: "no card in the field"; an empty text for
 * a value the library does not define, never a null pointer; the text
 * lives as long as the library. vq_open_failure copies into text why the
 * last vq_init or vq_init_485 of the calling thread failed, naming the
 * device the port opens and the cause: "tcp:127.0.0.1:4001: connection
 * refused", "/dev/ttyUSB0: the line is already open", "rfc2217:host:2217: the server keeps
 * its line at 9600 baud, not 115200"; an empty text after an open that
 * succeeded. At most size - 1 bytes and a terminating zero, cut at a whole
 * character; VQ_OPEN_FAILURE_SIZE always holds it whole. VQ_ERR_ARG for a
 * null text or a size below 1. */
#define VQ_OPEN_FAILURE_SIZE 512
VQRF32_API const char* vq_status_text(int32_t status);
VQRF32_API int16_t vq_open_failure(char* text, int32_t size);

/* Extension: opening a reader by name. port names what vq_init's port
 * numbers stand for, or any device the library opens:
 *   "USB", "COM1" ... "COM20"  (any case) opened as ports 100 and 0-19 are,
 *                              the environment's VQRF32_USB and VQRF32_COMn included
 *   "/dev/ttyUSB0", "./name"   a serial device
 *   "tcp:HOST:PORT", "rfc2217:HOST:PORT", "pcsc:NAME"  as the environment
 *                              variables name them (docs/reader-library.md)
 * rs485Address -1 opens in plain mode, as vq_init does; 0-255 in RS-485
 * mode at that address (255: any reader on the bus), as vq_init_485 does
 * after vq_set_addr, without changing the address vq_init_485 uses. The
 * result is vq_init's: a handle, or VQ_INIT_BAD_ARG for a null or empty
 * port, a port name out of range, a rate of 0 or less or an address out of
 * range, and the others as for vq_init. vq_open_failure tells why it
 * failed. A device opened by a string is port -1 in traces and to a
 * watcher. */
VQRF32_API int32_t vq_open(const char* port, int32_t baud, int16_t rs485Address);

/* Conversion, no reader needed */
VQRF32_API int16_t hex_a(const uint8_t* bytes, char* text, int32_t byteCount);
VQRF32_API int16_t a_hex(const char* text, uint8_t* bytes, int32_t digitCount);

#ifdef __cplusplus
}
#endif

#endif /* VQRF32_H */
