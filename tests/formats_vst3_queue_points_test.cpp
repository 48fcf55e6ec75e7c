// The points of a block's parameter queues in time order, as the VST 3 edition applies them:
// across queues by offset (a queue's own order kept), negative offsets at the start, queues of
// unknown ids skipped, a point the queue will not give skipped, and the queues past the fixed
// number taken at the start rather than lost.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "formats/adapter/block_pieces.h"
#include "formats/vst3/queue_points.h"
#include "tests/support/vst3_test_host.h"

namespace {

using vst3_test::ParameterChanges;

struct Applied {
    std::uint32_t frame;  // the piece start it was applied at
    vst3::ParamID id;
    double value;
    bool operator==(const Applied& o) const { return frame == o.frame && id == o.id && value == o.value; }
};

bool known(vst3::ParamID id) { return id < 9; }

// What a block of `frames` frames applies where, through runInPieces as the edition uses it.
std::vector<Applied> applyAll(ParameterChanges& changes, std::uint32_t frames) {
    std::vector<Applied> applied;
    std::uint32_t at = 0;
    QueuePoints points(&changes, known);
    const auto apply = [&](vst3::ParamID id, double value) {
        if (!std::isnan(value)) applied.push_back({at, id, value});
    };
    points.applyOverflow(known, apply);
    runInPieces(
        frames, points.count(), [&](std::uint32_t) { return points.nextTime(); },
        [&](std::uint32_t) { points.applyNext(apply); }, [&](std::uint32_t start, std::uint32_t length) { at = start + length; });
    return applied;
}

// A queue that answers no point.
class BrokenQueue final : public vst3_test::HostObject<vst3::IParamValueQueue> {
public:
    vst3::ParamID PEKT_VST3_API getParameterId() override { return 3; }
    vst3::int32 PEKT_VST3_API getPointCount() override { return 2; }
    vst3::tresult PEKT_VST3_API getPoint(vst3::int32, vst3::int32&, vst3::ParamValue&) override { return vst3::kResultFalse; }
    vst3::tresult PEKT_VST3_API addPoint(vst3::int32, vst3::ParamValue, vst3::int32&) override { return vst3::kResultFalse; }
};

class ChangesWithBroken final : public vst3_test::HostObject<vst3::IParameterChanges> {
public:
    vst3::int32 PEKT_VST3_API getParameterCount() override { return 2; }
    vst3::IParamValueQueue* PEKT_VST3_API getParameterData(vst3::int32 index) override {
        return index == 0 ? static_cast<vst3::IParamValueQueue*>(&broken) : good.getParameterData(0);
    }
    vst3::IParamValueQueue* PEKT_VST3_API addParameterData(const vst3::ParamID&, vst3::int32&) override { return nullptr; }
    BrokenQueue broken;
    ParameterChanges good;
};

}  // namespace

TEST(Vst3QueuePoints, AppliesEveryPointInTimeOrderAtItsFrame) {
    struct Point {
        vst3::ParamID id;
        vst3::int32 offset;
        double value;
    };
    struct Case {
        const char* what;
        std::vector<Point> points;  // in the order the host adds them (queue by queue)
        std::uint32_t frames;
        std::vector<Applied> expected;  // frame: where the piece the point opens starts
    };
    const Case cases[] = {
        {"one queue", {{0, 0, 0.1}, {0, 10, 0.2}}, 32, {{0, 0, 0.1}, {10, 0, 0.2}}},
        {"queues interleaved", {{1, 5, 0.1}, {1, 20, 0.2}, {2, 10, 0.3}, {2, 30, 0.4}}, 64,
         {{5, 1, 0.1}, {10, 2, 0.3}, {20, 1, 0.2}, {30, 2, 0.4}}},
        {"same frame, queue order", {{4, 8, 0.1}, {2, 8, 0.2}, {4, 8, 0.3}}, 16, {{8, 4, 0.1}, {8, 4, 0.3}, {8, 2, 0.2}}},
        {"negative offset at the start", {{0, -5, 0.5}}, 16, {{0, 0, 0.5}}},
        {"past the end, after the block", {{0, 100, 0.5}, {1, 3, 0.6}}, 16, {{3, 1, 0.6}, {16, 0, 0.5}}},
        {"unknown ids skipped", {{9, 0, 0.5}, {1000, 2, 0.5}, {3, 4, 0.7}}, 16, {{4, 3, 0.7}}},
        {"a flush: no frames", {{0, 0, 0.1}, {1, 7, 0.2}}, 0, {{0, 0, 0.1}, {0, 1, 0.2}}},
    };
    for (const Case& c : cases) {
        ParameterChanges changes;
        for (const Point& p : c.points) changes.add(p.id, p.offset, p.value);
        EXPECT_EQ(applyAll(changes, c.frames), c.expected) << c.what;
    }
}

TEST(Vst3QueuePoints, QueuesPastTheLimitAndBrokenQueuesLoseNothingElse) {
    ParameterChanges many;
    for (int q = 0; q < QueuePoints::kMaxQueues + 3; ++q)
        many.queues.push_back(std::make_unique<vst3_test::ParamValueQueue>(static_cast<vst3::ParamID>(q % 9)));
    for (auto& queue : many.queues) queue->points.emplace_back(12, 0.25);
    many.queues.back()->points.front() = {12, 0.75};
    const std::vector<Applied> applied = applyAll(many, 32);
    ASSERT_EQ(applied.size(), many.queues.size());
    // The three past the limit at the start, the others at their frame.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(applied[i].frame, 0u);
    EXPECT_EQ(applied[2].value, 0.75);
    for (std::size_t i = 3; i < applied.size(); ++i) EXPECT_EQ(applied[i].frame, 12u);

    ChangesWithBroken mixed;
    mixed.good.add(5, 6, 0.9);
    std::vector<Applied> seen;
    QueuePoints points(&mixed, known);
    std::uint32_t at = 0;
    runInPieces(
        16, points.count(), [&](std::uint32_t) { return points.nextTime(); },
        [&](std::uint32_t) {
            points.applyNext([&](vst3::ParamID id, double value) {
                if (!std::isnan(value)) seen.push_back({at, id, value});
            });
        },
        [&](std::uint32_t start, std::uint32_t length) { at = start + length; });
    EXPECT_EQ(seen, (std::vector<Applied>{{6, 5, 0.9}}));
}
