// A link whose reader is a function of the test: it answers each request
// frame with whatever bytes the test chooses. Installed as the COM ports'
// backend, so COM ports open it while port USB keeps the emulated reader.
#pragma once

#include "core/link_factory.h"
#include "vqproto/frame.h"
#include "vqproto/link.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>

// Request frame in, answer frame out; an empty answer is silence.
using FakeReader = std::function<std::vector<uint8_t>(const vq::Request&)>;

// The answer a well-behaved reader gives: same address and operation.
std::vector<uint8_t> answer(const vq::Request& r, int16_t status = 0, std::vector<uint8_t> payload = {});

class FakeLink : public vq::Link {
public:
    explicit FakeLink(FakeReader reader) : reader_(std::move(reader)) {}
    bool open(int32_t) override { return true; }
    void close() override {}
    std::vector<uint8_t> exchange(std::span<const uint8_t> request) override;

private:
    FakeReader reader_;
};

// Answers the greeting of vq_init; every later request goes to `reader`.
// Puts the COM ports' previous backend back at the end.
class FakeLinkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Opens COM1 on the fake reader; fails the test when it does not open.
    int32_t open();

    FakeReader reader = [](const vq::Request& r) { return answer(r); };

private:
    vq::Backend previous_;
};

// Holds every exchange that enters it until released (or its time-out), so
// that a test can see what other handles do meanwhile.
class Gate {
public:
    void pass(std::chrono::milliseconds timeout);
    bool waitUntilEntered(std::chrono::milliseconds timeout);
    void release();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool released_ = false;
};
