// The cards in the emulated reader's field and their ISO 14443-3 Type A
// selection: request, anticollision, select, halt.
#pragma once

#include "card.h"

#include <map>
#include <optional>
#include <utility>

namespace vqemu {

class Field {
public:
    CardId place(std::unique_ptr<Card> card);
    bool remove(CardId id);
    // Clears the field, and forgets the cards kept aside.
    void clear();
    Card* find(CardId id);
    std::vector<CardId> ids() const;

    // Cards a torn write took out of the field are kept aside with their
    // memory: put back, they answer as from a fresh power-up.
    bool bringBack(CardId id);
    std::vector<CardId> awayIds() const;
    // A card in the field or kept aside.
    Card* findAnywhere(CardId id);

    // The RF field went off and on: every card starts over.
    void powerCycle();

    // mode 0 wakes idle cards only, mode 1 halted cards too. shc1102 asks for
    // the cards that answer only the SHC1102 request.
    Status request(uint8_t mode, bool shc1102, uint16_t& tagType);
    Status anticoll(int level, uint32_t& serial);
    Status select(int level, uint32_t serial, uint8_t& size);
    Status halt();
    // request, anticollision and selection in one.
    Status card(uint8_t mode, uint32_t& serial);

    // Type B (type_b_card.cpp): mode 0 (REQB) wakes idle cards, 1 (WUPB)
    // halted ones too; the first that answers gives its ATQB. ATTRIB
    // activates the ready card with that identifier and selects it.
    Status requestB(uint8_t afi, uint8_t mode, std::vector<uint8_t>& answer);
    Status attrib(std::span<const uint8_t> pupi, uint8_t cid);

    // The selected card, or null with the reason: no card selected, or the
    // selected card has left the field.
    Card* active(Status& why);
    // The card the next command reaches: the selected one, or else the card
    // that answered the last request when it is one that needs no selection
    // (SHC1102, FM11RF005). Null with the reason as for active().
    Card* addressed(Status& why);
    // A refused command leaves the card idle, as hardware does.
    void deselect();

    // The card leaves the field after this many more frames.
    bool leaveAfter(CardId id, int frames);
    // Called once for every frame the reader handled.
    void frameHandled();

private:
    std::unique_ptr<Card> detach(CardId id);

    std::vector<std::pair<CardId, std::unique_ptr<Card>>> cards_;
    std::vector<std::pair<CardId, std::unique_ptr<Card>>> away_;
    std::map<CardId, int> leaving_;
    std::optional<CardId> selected_;
    std::optional<CardId> answered_; // first to answer the last request
    bool selectedLeft_ = false;
    CardId nextId_ = 1;
};

} // namespace vqemu
