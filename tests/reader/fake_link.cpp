#include "fake_link.h"

#include "vqemu/control.h"
#include "vqrf32.h"

std::vector<uint8_t> answer(const vq::Request& r, int16_t status, std::vector<uint8_t> payload) {
    std::vector<uint8_t> out;
    vq::encode(vq::answerTo(r, status, std::move(payload)), out);
    return out;
}

std::vector<uint8_t> FakeLink::exchange(std::span<const uint8_t> request) {
    auto r = vq::decodeRequest(request);
    if (!r) return {};
    if (r->op == vq::Op::Hello) return answer(*r, 0, {vq::kProtocolGeneration});
    return reader_(*r);
}

void FakeLinkTest::SetUp() {
    vqemu::reset();
    previous_ = vq::LinkFactory::instance().setBackend(vq::PortKind::Com, [this](int16_t) {
        return std::make_unique<FakeLink>([this](const vq::Request& r) { return reader(r); });
    });
}

void FakeLinkTest::TearDown() {
    vqemu::reset();
    vq::LinkFactory::instance().setBackend(vq::PortKind::Com, previous_);
}

int32_t FakeLinkTest::open() {
    int32_t h = vq_init(0, 115200);
    EXPECT_GT(h, 0);
    return h;
}

void Gate::pass(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, timeout, [&] { return released_; });
}

bool Gate::waitUntilEntered(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return entered_; });
}

void Gate::release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
}
