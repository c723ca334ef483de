#include "engines/run_metrics.h"
#include "taplab_run_fixture.h"

#include <map>
#include <sstream>

namespace {

using engines::RunMetrics;
using namespace engines_test;

// Each sample of the text: its series (name and labels) and its value.
std::map<std::string, std::string> samples(const std::string& text) {
    std::map<std::string, std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line.front() != '#') {
            const auto blank = line.rfind(' ');
            EXPECT_TRUE(found.emplace(line.substr(0, blank), line.substr(blank + 1)).second) << line;
        }
    return found;
}

TEST(RunMetrics, OperationLabels) {
    const std::pair<std::uint8_t, const char*> cases[] = {
        {0, "load_key"}, {1, "find_card"}, {2, "authentication"}, {5, "modify_key"},
        {7, "test_e2"},  {9, "test_sam"},  {10, "unknown"},       {255, "unknown"},
    };
    for (const auto& [kind, label] : cases)
        EXPECT_EQ(engines::operationLabel(kind), label) << int{kind};
}

TEST(RunMetrics, SeriesFromTheStartBucketsAndBounds) {
    OperationScript script;
    script.append(ScriptOperation::plain(OperationKind::FindCard));
    script.append(ScriptOperation::read(4));
    script.append(ScriptOperation::read(5));
    script.append(ScriptOperation{42, 0, 0, 0, {}});
    script.append(ScriptOperation{77, 0, 0, 0, {}});
    RunMetrics metrics({"COM1", "COM2"}, script);

    // Before any step: every reader down, every series at 0.
    auto before = samples(metrics.text());
    EXPECT_EQ(before.at(R"(taplab_reader_up{port="COM2"})"), "0");
    EXPECT_EQ(before.at(R"(taplab_step_failures_total{port="COM1",operation="unknown"})"), "0");
    EXPECT_EQ(before.at(R"(taplab_passes_total{port="COM2",result="failed"})"), "0");
    // Two readers, three operations each (the two unknown kinds are one): up 2,
    // passes 4, failures 6, histograms 6 x (11 buckets, +Inf, sum, count).
    EXPECT_EQ(before.size(), 2u + 4 + 6 + 6 * 14);

    metrics.setUp(0, true);
    metrics.setVersion(1, "V2 \"b\\\n\x01");
    metrics.addStep(0, 3, false, 0.001); // on a bound: in that bucket
    metrics.addStep(0, 3, true, 0.0011);
    metrics.addStep(0, 99, true, 3.0); // past the last bound: +Inf only
    for (int i = 0; i < 1000; ++i)
        metrics.addStep(1, static_cast<std::uint8_t>(10 + i % 246), false, 0.02);
    metrics.addPass(0, true);
    metrics.addPass(0, false);
    metrics.addPass(0, false);
    const std::string text = metrics.text();
    auto after = samples(text);
    EXPECT_EQ(after.size(), before.size() + 1) << "steps of any kind add no series; the version adds one";
    EXPECT_EQ(after.at(R"(taplab_reader_up{port="COM1"})"), "1");
    EXPECT_EQ(after.at(R"(taplab_reader_info{port="COM2",version="V2 \"b\\??"})"), "1");
    const std::string read = R"(port="COM1",operation="read")";
    EXPECT_EQ(after.at("taplab_step_duration_seconds_bucket{" + read + R"(,le="0.001"})"), "1");
    EXPECT_EQ(after.at("taplab_step_duration_seconds_bucket{" + read + R"(,le="0.0025"})"), "2");
    EXPECT_EQ(after.at("taplab_step_duration_seconds_bucket{" + read + R"(,le="+Inf"})"), "2");
    EXPECT_EQ(after.at("taplab_step_duration_seconds_count{" + read + "}"), "2");
    EXPECT_NEAR(std::stod(after.at("taplab_step_duration_seconds_sum{" + read + "}")), 0.0021, 1e-12);
    EXPECT_EQ(after.at("taplab_step_failures_total{" + read + "}"), "1");
    const std::string unknown = R"(port="COM1",operation="unknown")";
    EXPECT_EQ(after.at("taplab_step_duration_seconds_bucket{" + unknown + R"(,le="2.5"})"), "0");
    EXPECT_EQ(after.at("taplab_step_duration_seconds_bucket{" + unknown + R"(,le="+Inf"})"), "1");
    EXPECT_EQ(after.at(R"(taplab_step_duration_seconds_count{port="COM2",operation="unknown"})"), "1000");
    EXPECT_EQ(after.at(R"(taplab_passes_total{port="COM1",result="passed"})"), "1");
    EXPECT_EQ(after.at(R"(taplab_passes_total{port="COM1",result="failed"})"), "2");

    EXPECT_EQ(promtoolFindings(QByteArray::fromStdString(text)), "") << text;
}

} // namespace
