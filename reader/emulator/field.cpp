#include "field.h"

#include "vqrf32.h"

#include <algorithm>

namespace vqemu {

CardId Field::place(std::unique_ptr<Card> card) {
    card->powerReset();
    CardId id = nextId_++;
    cards_.emplace_back(id, std::move(card));
    return id;
}

bool Field::remove(CardId id) {
    return detach(id) != nullptr;
}

std::unique_ptr<Card> Field::detach(CardId id) {
    auto it = std::find_if(cards_.begin(), cards_.end(), [id](auto& c) { return c.first == id; });
    if (it == cards_.end()) return nullptr;
    const bool addressedWithoutSelection = answered_ == id && it->second->answersWithoutSelection();
    std::unique_ptr<Card> card = std::move(it->second);
    cards_.erase(it);
    leaving_.erase(id);
    if (selected_ == id) {
        selected_.reset();
        selectedLeft_ = true;
    }
    if (answered_ == id) {
        answered_.reset();
        if (addressedWithoutSelection && !selected_) selectedLeft_ = true;
    }
    return card;
}

bool Field::bringBack(CardId id) {
    auto it = std::find_if(away_.begin(), away_.end(), [id](auto& c) { return c.first == id; });
    if (it == away_.end()) return false;
    it->second->powerReset();
    cards_.emplace_back(id, std::move(it->second));
    away_.erase(it);
    return true;
}

std::vector<CardId> Field::awayIds() const {
    std::vector<CardId> out;
    for (const auto& [id, card] : away_)
        out.push_back(id);
    return out;
}

Card* Field::findAnywhere(CardId id) {
    if (Card* c = find(id)) return c;
    for (auto& [cid, card] : away_)
        if (cid == id) return card.get();
    return nullptr;
}

void Field::clear() {
    while (!cards_.empty())
        remove(cards_.front().first);
    away_.clear();
}

Card* Field::find(CardId id) {
    for (auto& [cid, card] : cards_)
        if (cid == id) return card.get();
    return nullptr;
}

std::vector<CardId> Field::ids() const {
    std::vector<CardId> out;
    for (auto& c : cards_)
        out.push_back(c.first);
    return out;
}

void Field::powerCycle() {
    for (auto& c : cards_)
        c.second->powerReset();
    selected_.reset();
    answered_.reset();
    selectedLeft_ = false;
}

Status Field::request(uint8_t mode, bool shc1102, uint16_t& tagType) {
    if (mode > 1) return VQ_ERR_ARG;
    selected_.reset();
    answered_.reset();
    selectedLeft_ = false;
    Card* first = nullptr;
    // The SHC1102 hears only its own request, but the other Type A cards
    // answer that one too, with their own tag type; an SHC1102 in the field
    // answers its request first.
    const auto answers = [shc1102](const Card& card) {
        return card.answersTypeARequest() || (shc1102 && card.kind() == CardKind::Shc1102);
    };
    for (auto& [id, card] : cards_) {
        const bool kindAnswers = answers(*card);
        if (!kindAnswers) {
            // A request of the other kind is a frame the card does not know: out of
            // idle or halt it falls back as on any error, its password or key no longer checked.
            if (!card->typeB() && (card->state == CardState::Ready || card->state == CardState::Active))
                card->fallBack();
            continue;
        }
        const bool halted = card->state == CardState::Halted || card->wokenFromHalt;
        card->dropAuthentication();
        card->level = 1;
        if (halted && mode == 0) {
            card->state = CardState::Halted;
            card->wokenFromHalt = false;
            continue;
        }
        card->state = CardState::Ready;
        card->wokenFromHalt = halted;
        if (!first || (shc1102 && card->kind() == CardKind::Shc1102 && first->kind() != CardKind::Shc1102)) {
            first = card.get();
            answered_ = id;
        }
    }
    if (!first) return VQ_NO_CARD;
    tagType = first->tagType();
    return VQ_OK;
}

Status Field::anticoll(int level, uint32_t& serial) {
    // The SHC1102 hears its own request only: anticollision and selection do not reach it.
    for (auto& c : cards_) {
        if (c.second->state == CardState::Ready && c.second->level == level &&
            c.second->kind() != CardKind::Shc1102) {
            serial = c.second->serial(level);
            return VQ_OK;
        }
    }
    return VQ_NO_CARD;
}

Status Field::select(int level, uint32_t serial, uint8_t& size) {
    Card* chosen = nullptr;
    for (auto& c : cards_)
        if (!chosen && c.second->state == CardState::Ready && c.second->level == level &&
            c.second->kind() != CardKind::Shc1102 && c.second->serial(level) == serial)
            chosen = c.second.get();
    if (!chosen) return VQ_NO_CARD;
    answered_.reset();
    // The cards not chosen fall back to idle.
    for (auto& [id, card] : cards_) {
        if (card.get() != chosen && card->state == CardState::Ready) card->fallBack();
        if (card.get() == chosen) {
            if (level == 1 && card->cascaded()) {
                card->level = 2;
                size = 0x04; // serial number not complete
            } else {
                card->state = CardState::Active;
                selected_ = id;
                selectedLeft_ = false;
                size = card->sak();
            }
        }
    }
    return VQ_OK;
}

Status Field::halt() {
    Status why = VQ_OK;
    Card* card = active(why);
    if (!card) return why;
    card->dropAuthentication();
    card->state = CardState::Halted;
    card->wokenFromHalt = false;
    selected_.reset();
    return VQ_OK;
}

Status Field::card(uint8_t mode, uint32_t& serial) {
    uint16_t tag = 0;
    uint8_t size = 0;
    if (Status st = request(mode, false, tag)) return st;
    if (Status st = anticoll(1, serial)) return st;
    if (Status st = select(1, serial, size)) return st;
    uint32_t second = 0;
    if (!selected_) {
        if (Status st = anticoll(2, second)) return st;
        if (Status st = select(2, second, size)) return st;
    }
    return VQ_OK;
}

Card* Field::active(Status& why) {
    if (selected_) {
        if (Card* c = find(*selected_)) return c;
    }
    why = selectedLeft_ ? VQ_NO_CARD : VQ_ERR_NOT_SELECTED;
    return nullptr;
}

Card* Field::addressed(Status& why) {
    if (Card* c = active(why)) return c;
    if (answered_) {
        Card* c = find(*answered_);
        if (c && c->state == CardState::Ready && c->answersWithoutSelection()) return c;
    }
    return nullptr;
}

void Field::deselect() {
    Status why = VQ_OK;
    if (Card* c = addressed(why)) c->fallBack();
    selected_.reset();
    answered_.reset();
}

bool Field::leaveAfter(CardId id, int frames) {
    if (!find(id) || frames < 0) return false;
    if (frames == 0) return remove(id);
    leaving_[id] = frames;
    return true;
}

void Field::frameHandled() {
    std::vector<CardId> gone;
    for (auto& [id, left] : leaving_)
        if (--left <= 0) gone.push_back(id);
    for (CardId id : gone)
        remove(id);
    // A card a torn write took away is kept aside with its memory: it may be put back.
    std::vector<CardId> torn;
    for (const auto& [id, card] : cards_)
        if (card->tornAway) torn.push_back(id);
    for (CardId id : torn) {
        auto card = detach(id);
        card->tornAway = false;
        away_.emplace_back(id, std::move(card));
    }
}

} // namespace vqemu
