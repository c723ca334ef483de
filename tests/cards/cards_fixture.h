// A main window with a reader open on the emulated reader and one card of
// the family under test in the field.
#pragma once

#include "app_fixture.h"
#include "session/command_id.h"

#include "vqrf32.h"

#include <algorithm>
#include <array>
#include <vector>

class CardsTest : public AppTest {
protected:
    void placeOnly(vqemu::CardKind kind, std::uint32_t serial = 0) {
        vqemu::clearField();
        card = vqemu::placeCard(kind, serial);
    }
    // A card block's four bytes, as the control API pads them.
    std::array<std::uint8_t, 4> word(int block) const {
        const vqemu::Block b = vqemu::cardBlock(card, block).value();
        return {b[0], b[1], b[2], b[3]};
    }
    // The boxes shown after the first `from`.
    std::vector<ui::Message> messagesFrom(std::size_t from) const {
        const auto& all = prompter.messages();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
    }

    vqemu::CardId card = 0;
};
