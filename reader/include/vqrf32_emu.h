/*
 * vqrf32_emu.h - the emulated reader's controls, for tests and tools.
 *
 * libvqrf32 carries an emulated reader: port USB opens it when VQRF32_USB
 * names no device, and vq_open("USB", ...) does the same. These calls set up
 * and inspect that reader, one per process, as a test bench does with
 * hardware: which cards lie in the field, what they hold, and the faults a
 * real reader meets (a card that leaves, a torn write, a worn cell, a
 * reader that falls silent or is switched off). They are plain C so that
 * any language that loads the library reaches them (the Python package does,
 * through ctypes). Every call is thread-safe and returns at once; none keeps
 * a pointer it was given.
 *
 * Cards are named by the names of VQRF32_EMU_CARDS: m1, s70, fm11rf32,
 * light, pro, des, ultralight, fm11rf005, shc1102, and typeb for the Type B
 * card. A card is known by the id vqemu_place_card gives (greater than 0).
 *
 * Results: 0 (or a count or an id) on success, VQEMU_NO_CARD for an id no
 * card has, VQEMU_BAD_ARG for anything else out of range.
 */
#ifndef VQRF32_EMU_H
#define VQRF32_EMU_H

#include "vqrf32.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VQEMU_BAD_ARG (-1) /* a null pointer, a name or number out of range */
#define VQEMU_NO_CARD (-2) /* no card, in the field or aside, has the id */

/* Size of a card kind's name with its terminator ("fm11rf005"). */
#define VQEMU_KIND_SIZE 16

/* Back to a fresh start: the default reader, the field VQRF32_EMU_CARDS
 * names (one m1 card, serial D43C518A, when unset), every handle closed, no
 * pending failures or faults. */
VQRF32_API int32_t vqemu_reset(void);

/* The field and seats a text in the syntax of VQRF32_EMU_CARDS names
 * ("m1,s70:0A1B2C3D,ultralight"; "" an empty field): the field is emptied
 * first, seats not named keep their cards. Returns how many cards now lie in
 * the field; entries that cannot be used are skipped and described by
 * vqemu_field_errors. VQEMU_BAD_ARG for a null text. */
VQRF32_API int32_t vqemu_set_field(const char* config);
/* What the last vqemu_set_field or reset skipped, one line an entry, into
 * text as vq_open_failure copies (at most size - 1 bytes, cut at a whole
 * character). Returns the length of the whole text. */
VQRF32_API int32_t vqemu_field_errors(char* text, int32_t size);

/* Places a card of the kind in the field, with the serial number as
 * vq_anticoll returns it (0: D43C518A); typeb takes its identifier (PUPI)
 * here, the first byte the card sends in the low byte (0: 903F612A).
 * Returns its id, VQEMU_BAD_ARG for an unknown kind. */
VQRF32_API int32_t vqemu_place_card(const char* kind, uint32_t serial);
/* Places a memory card with this image: 16 bytes a block (m1 1024 bytes,
 * s70 4096, fm11rf32 4096), 4 a block or page (ultralight, shc1102,
 * fm11rf005: 64 bytes); block 0 gives the serial number. Returns its id,
 * VQEMU_BAD_ARG for another kind or size. */
VQRF32_API int32_t vqemu_place_card_image(const char* kind, const uint8_t* image, int32_t size);
/* Takes the card out of the field (or from aside) for good. */
VQRF32_API int32_t vqemu_remove_card(int32_t id);
VQRF32_API int32_t vqemu_clear_field(void);
/* The ids of the cards in the field, in the order they were placed (or of
 * the cards a torn write put aside): the first `capacity` into ids (null
 * when capacity is 0). Returns how many there are. */
VQRF32_API int32_t vqemu_cards(int32_t* ids, int32_t capacity);
VQRF32_API int32_t vqemu_cards_aside(int32_t* ids, int32_t capacity);

/* The card's kind ("m1"; "typeb"), its serial number as vq_anticoll returns
 * it (a Type B card: its identifier as vqemu_place_card takes it), for a
 * card in the field or aside; and whether it is halted (1) or not (0). */
VQRF32_API int32_t vqemu_card_kind(int32_t id, char* kind, int32_t size);
VQRF32_API int32_t vqemu_card_serial(int32_t id, uint32_t* serial);
VQRF32_API int32_t vqemu_card_halted(int32_t id);

/* Card memory as stored, past keys, access and lock bits: how many blocks
 * (or pages) the card has (0 for one without memory), and one of them. A
 * card of 4-byte blocks reads as those 4 bytes and twelve zeros and is
 * written from 16 bytes whose last twelve are zeros. Storing block 0 does
 * not change the serial number the card answers with. */
VQRF32_API int32_t vqemu_card_block_count(int32_t id);
VQRF32_API int32_t vqemu_card_block(int32_t id, int32_t block, uint8_t* data16);
VQRF32_API int32_t vqemu_set_card_block(int32_t id, int32_t block, const uint8_t* data16);

/* Faults of the field. The card leaves the field once the reader has
 * handled `frames` more frames (0: before the next). A torn write: the
 * card's next block write (after `writesBefore` more) takes it out of the
 * field in the middle, leaving the block as it was (leavesWritten 0) or as
 * written (1); the write gives VQ_NO_CARD, and the card lies aside until
 * vqemu_put_back lays it on the reader again. A stuck block acknowledges
 * writes and keeps nothing (stuck 1; 0 mends it). */
VQRF32_API int32_t vqemu_leave_field_after(int32_t id, int32_t frames);
VQRF32_API int32_t vqemu_tear_write(int32_t id, int32_t leavesWritten, int32_t writesBefore);
VQRF32_API int32_t vqemu_put_back(int32_t id);
VQRF32_API int32_t vqemu_set_stuck_block(int32_t id, int32_t block, int32_t stuck);

/* Faults of the reader. The nth call (1: the next) of the named library
 * operation ("vq_read") returns `result` without reaching the reader;
 * several may be pending. Returns 0, or why it was refused: */
#define VQEMU_FAIL_UNKNOWN_OPERATION 1 /* no operation of vqrf32.h has the name */
#define VQEMU_FAIL_NTH_BELOW_ONE 2
#define VQEMU_FAIL_RESULT_OUT_OF_RANGE 3 /* a status is 16 bits */
#define VQEMU_FAIL_RESULT_IS_SUCCESS 4   /* 0, or a handle from an open */
VQRF32_API int32_t vqemu_fail_call(const char* operation, int32_t nth, int32_t result);
/* The reader falls silent (1): it answers no frame, and every exchange gives
 * VQ_ERR_LINK, as a reader whose cable came loose; 0 it answers again. */
VQRF32_API int32_t vqemu_set_silent(int32_t silent);
/* Switched off and on: the RF field restarts (cards lose power and wake
 * from halt), a rate set with vq_changebaud_485 takes effect; memory, keys,
 * address and settings are kept. */
VQRF32_API int32_t vqemu_power_cycle(void);
/* Runs at this rate and answers only frames sent at it (0: at every rate). */
VQRF32_API int32_t vqemu_answer_only_at_baud(int32_t baud);

/* What the reader holds, as one JSON object into text (as vqemu_field_errors
 * copies; returns the length of the whole text):
 *   {"version": "...", "beeps": [10, 20], "display": "...", "display_mode": 0,
 *    "control_mode": 0, "brightness": 0, "clock": "", "eeprom": "00FF...",
 *    "rf_mode": 65, "rf_on": true, "address": 1, "baud": 115200,
 *    "next_baud": 115200, "cpu_seat": 12}
 * beeps: durations in 10 ms units, oldest first; eeprom: the user memory
 * in hexadecimal; texts as the reader holds their bytes, each byte one
 * character U+0000-U+00FF. */
VQRF32_API int32_t vqemu_reader_state(char* text, int32_t size);
/* A key of the reader's key memory: set 0-2, keyB 0 or 1, sector 0-63. */
VQRF32_API int32_t vqemu_reader_key(int32_t set, int32_t keyB, int32_t sector, uint8_t* key6);

#ifdef __cplusplus
}
#endif

#endif /* VQRF32_EMU_H */
