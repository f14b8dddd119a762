// The audio path driven by hand: a fake clock, callbacks called directly, a sink that notes the
// frame at which each message was applied.
#include "audio/audio_path.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <vector>

namespace {

std::atomic<long> g_allocations{0};

}  // namespace

// Counts every allocation of the test program, so that a test can show the audio path makes none.
// Not inlined: GCC 12 would otherwise see malloc's block reach free through a delete expression
// and call it mismatched.
[[gnu::noinline]] void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

constexpr double kRate = 44100;
constexpr int kPeriod = 448;
constexpr std::int64_t kLatencyNs = 14'000'000;
constexpr std::int64_t kStartNs = 5'000'000'000;  // the fake clock's time at the first callback

struct Applied {
    std::int64_t frame;  // first frame of the block the message went into
    TimedMessage message;
};

// Notes every message with the frame the next render starts at; reserved up front, so that the
// sink itself does not allocate on the audio path.
struct RecordingSink {
    std::int64_t rendered = 0;
    std::vector<Applied> applied;
    RecordingSink() { applied.reserve(20000); }
};

void Apply(void* context, const TimedMessage& m) {
    auto& sink = *static_cast<RecordingSink*>(context);
    sink.applied.push_back({sink.rendered, m});
}

void Render(void* context, int frames, float*, float*) {
    static_cast<RecordingSink*>(context)->rendered += frames;
}

std::int64_t PeriodNs() {
    return static_cast<std::int64_t>(std::llround(kPeriod / kRate * 1e9));
}

// The first frame of the block that holds `ns` + latency on a clock whose frame 0 is at kStartNs.
std::int64_t ExpectedBlock(std::int64_t dueNs) {
    const double frame = std::floor((dueNs + kLatencyNs - kStartNs) * kRate / 1e9);
    return static_cast<std::int64_t>(frame) / kBlockFrames * kBlockFrames;
}

TimedMessage NoteOn(std::int64_t dueNs, int note, int velocity = 100) {
    return {dueNs, MessageKind::Short, 0x90, static_cast<std::uint8_t>(note),
            static_cast<std::uint8_t>(velocity)};
}

struct Rig {
    RecordingSink sink;
    std::unique_ptr<AudioPath> path = std::make_unique<AudioPath>();
    float left[kPeriod] = {};
    float right[kPeriod] = {};
    int callbacks = 0;

    Rig() { AudioPathInit(*path, {Apply, Render, &sink}, kRate, kLatencyNs); }
    // The callback of period `index`, `jitterNs` away from where the sample clock puts it.
    void Callback(std::int64_t jitterNs = 0) {
        const std::int64_t on = kStartNs + callbacks * kPeriod * 1'000'000'000LL / 44100;
        AudioPathCallback(*path, on + jitterNs, kPeriod, left, right);
        ++callbacks;
    }
    std::int64_t NowNs() const { return kStartNs + callbacks * kPeriod * 1'000'000'000LL / 44100; }
};

// Each message sounds in the block that holds its due time plus the latency; one that is already
// past that when it arrives sounds at once, in the first block of the next callback.
TEST(AudioPath, AMessageSoundsInTheBlockOfItsDueTimePlusTheLatency) {
    Rig rig;
    rig.Callback();  // locks the clock at kStartNs
    const std::int64_t period = PeriodNs();
    struct Case {
        std::int64_t dueOffsetNs;  // from the time of the next callback
        bool late;
    };
    const Case cases[] = {
        {0, false},
        {-period / 2, false},
        {1'234'567, false},
        {-3'000'000, false},
        {-kLatencyNs - 1'000'000, true},
        {-10 * period, true},
    };
    for (const Case& c : cases) {
        const std::int64_t due = rig.NowNs() + c.dueOffsetNs;
        const std::int64_t sentAtFrame = rig.sink.rendered;
        ASSERT_TRUE(QueuePush(rig.path->queue, NoteOn(due, 60)));
        while (rig.sink.applied.empty()) rig.Callback();
        const Applied got = rig.sink.applied.back();
        rig.sink.applied.clear();
        if (c.late) {
            EXPECT_EQ(got.frame, sentAtFrame) << c.dueOffsetNs;
        } else {
            EXPECT_EQ(got.frame, ExpectedBlock(due)) << c.dueOffsetNs;
            EXPECT_GT(got.frame, sentAtFrame) << c.dueOffsetNs;
        }
    }
}

// Messages come out in the order they went in, a reset among them, even where a later one was
// due earlier (it then goes with the one before it).
TEST(AudioPath, MessagesAndResetsKeepTheirOrder) {
    Rig rig;
    rig.Callback();
    const std::int64_t t = rig.NowNs() + 2'000'000;
    const TimedMessage sent[] = {
        NoteOn(t, 60),
        NoteOn(t, 64),
        {t, MessageKind::Reset},
        NoteOn(t + 5'000'000, 67),
        NoteOn(t + 1'000'000, 67, 0),
        {t + 5'000'000, MessageKind::Short, 0xC0, 19, 0},
    };
    for (const TimedMessage& m : sent) ASSERT_TRUE(QueuePush(rig.path->queue, m));
    for (int i = 0; i < 10; ++i) rig.Callback();
    ASSERT_EQ(rig.sink.applied.size(), std::size(sent));
    for (std::size_t i = 0; i < std::size(sent); ++i) {
        EXPECT_EQ(rig.sink.applied[i].message.kind, sent[i].kind) << i;
        EXPECT_EQ(rig.sink.applied[i].message.data1, sent[i].data1) << i;
        EXPECT_EQ(rig.sink.applied[i].message.data2, sent[i].data2) << i;
    }
    EXPECT_EQ(rig.sink.applied[3].frame, rig.sink.applied[4].frame);  // the earlier one waited
}

// The keyboard's messages sound in the first block of the next callback, in their order, ahead
// of a timed message queued before them that is still waiting for its time.
TEST(AudioPath, MessagesAtOnceSoundInTheNextBlockAheadOfTimedOnes) {
    Rig rig;
    rig.Callback();
    const std::int64_t due = rig.NowNs() + 5'000'000;
    ASSERT_TRUE(QueuePush(rig.path->queue, NoteOn(due, 60)));
    ASSERT_TRUE(QueuePush(rig.path->atOnce, NoteOn(rig.NowNs(), 72)));
    ASSERT_TRUE(QueuePush(rig.path->atOnce, NoteOn(rig.NowNs(), 72, 0)));
    const std::int64_t next = rig.sink.rendered;
    rig.Callback();
    ASSERT_EQ(rig.sink.applied.size(), 2u);
    EXPECT_EQ(rig.sink.applied[0].frame, next);
    EXPECT_EQ(rig.sink.applied[0].message.data2, 100);
    EXPECT_EQ(rig.sink.applied[1].frame, next);
    EXPECT_EQ(rig.sink.applied[1].message.data2, 0);
    for (int i = 0; i < 5; ++i) rig.Callback();
    ASSERT_EQ(rig.sink.applied.size(), 3u);
    EXPECT_EQ(rig.sink.applied[2].message.data1, 60);
    EXPECT_EQ(rig.sink.applied[2].frame, ExpectedBlock(due));
}

// Callbacks that come up to 2 ms early or late (as a blocking write to a sound server returns)
// leave every note on the block the sample clock puts it on, give or take one block; the raw
// callback times would move them by up to two blocks either way, and in a saw-tooth.
TEST(AudioPath, EarlyAndLateCallbacksDoNotMoveNotes) {
    Rig steady;
    Rig jittery;
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int64_t> jitter(-2'000'000, 2'000'000);
    steady.Callback();
    jittery.Callback();
    int sent = 0;
    for (int i = 0; i < 3000; ++i) {
        if (i % 3 == 0) {  // a message due now, every third period, at a varying offset
            const TimedMessage m =
                NoteOn(steady.NowNs() + (std::int64_t{i} * 777'777) % 10'000'000, 60);
            ASSERT_TRUE(QueuePush(steady.path->queue, m));
            ASSERT_TRUE(QueuePush(jittery.path->queue, m));
            ++sent;
        }
        steady.Callback();
        jittery.Callback(i < 100 ? 0 : jitter(random));  // locked before the jitter starts
    }
    ASSERT_EQ(steady.sink.applied.size(), jittery.sink.applied.size());
    int moved = 0;
    for (std::size_t i = 0; i < steady.sink.applied.size(); ++i) {
        const std::int64_t delta = jittery.sink.applied[i].frame - steady.sink.applied[i].frame;
        EXPECT_LE(std::abs(delta), kBlockFrames) << i;
        if (delta != 0) ++moved;
    }
    EXPECT_LT(moved, sent / 20) << moved << " of " << sent << " moved by a block";
}

// An output that drops late sound and keeps time: held up for 100 ms, it then catches up with a
// burst of callbacks in quick succession. The notes due after it sit on the frames they would
// have had without the stall (within a block), so the stall costs sound but no time.
TEST(AudioPath, AStalledOutputThatKeepsTimeDoesNotMoveLaterNotes) {
    Rig steady;
    Rig stalled;
    stalled.path->clock.relockAfterStall = false;
    constexpr int kStallAt = 300;
    constexpr std::int64_t kStallNs = 100'000'000;
    constexpr std::int64_t kBurstSpacingNs = 100'000;
    std::int64_t burstAt = 0;
    for (int i = 0; i < 1500; ++i) {
        if (i > kStallAt + 20 && i % 3 == 0) {  // due from just after the catching up on
            const TimedMessage m =
                NoteOn(steady.NowNs() + (std::int64_t{i} * 777'777) % 10'000'000, 60);
            ASSERT_TRUE(QueuePush(steady.path->queue, m));
            ASSERT_TRUE(QueuePush(stalled.path->queue, m));
        }
        steady.Callback();
        std::int64_t late = 0;
        if (i == kStallAt) {
            late = kStallNs;
            burstAt = stalled.NowNs() + kStallNs;
        } else if (i > kStallAt && burstAt + kBurstSpacingNs > stalled.NowNs()) {
            burstAt += kBurstSpacingNs;
            late = burstAt - stalled.NowNs();
        }
        stalled.Callback(late);
    }
    ASSERT_FALSE(steady.sink.applied.empty());
    ASSERT_EQ(steady.sink.applied.size(), stalled.sink.applied.size());
    for (std::size_t i = 0; i < steady.sink.applied.size(); ++i) {
        EXPECT_LE(std::abs(stalled.sink.applied[i].frame - steady.sink.applied[i].frame),
                  kBlockFrames)
            << i;
    }
}

// The path publishes its clock for the playback timer: on a sample clock 440 ppm fast, the rate
// it gives is that clock's, and a message due at the time the mapping gives for frame F (half a
// frame in, as the timer aims) is applied in the block that holds F, seconds later and with the
// latency between: the timer and the path agree on every frame.
TEST(AudioPath, APublishedFrameIsTheFrameAMessageDueThenIsAppliedAt) {
    const double hz = kRate * (1 + 440e-6);
    RecordingSink sink;
    auto path = std::make_unique<AudioPath>();
    SampleClock published;
    AudioPathInit(*path, {Apply, Render, &sink}, kRate, kLatencyNs, &published);
    float left[kPeriod] = {};
    float right[kPeriod] = {};
    std::int64_t callbacks = 0;
    auto callback = [&] {
        const double on = kStartNs + static_cast<double>(callbacks) * kPeriod * 1e9 / hz;
        AudioPathCallback(*path, std::llround(on), kPeriod, left, right);
        ++callbacks;
    };
    SampleClockView view;
    EXPECT_FALSE(ReadSampleClock(published, view));  // nothing before the first callback
    for (int i = 0; i < 6000; ++i) callback();       // a minute: the loop has settled
    ASSERT_TRUE(ReadSampleClock(published, view));
    EXPECT_NEAR(1e9 / view.nsPerFrame, hz, hz * 5e-6);
    EXPECT_EQ(view.nominalHz, kRate);

    const std::int64_t targets[] = {3000, 11025, 22050 + 63, 44100 + 64, 88200 + 1};
    for (const std::int64_t ahead : targets) {
        const double frame = view.frame + static_cast<double>(ahead);
        const double due = view.timeNs + (frame + 0.5 - view.frame) * view.nsPerFrame;
        ASSERT_TRUE(QueuePush(path->queue, NoteOn(std::llround(due), 60)));
    }
    while (sink.applied.size() < std::size(targets)) callback();
    for (std::size_t i = 0; i < std::size(targets); ++i) {
        const auto frame = static_cast<std::int64_t>(view.frame) + targets[i];
        EXPECT_EQ(sink.applied[i].frame, frame / kBlockFrames * kBlockFrames) << targets[i];
    }
}

// A full queue drops new strikes and counts them, but still takes releases and resets; should
// even those find no slot, the path silences everything once it has caught up.
TEST(AudioPath, AFullQueueDropsStrikesButNeverAReleaseUnnoticed) {
    Rig rig;
    rig.Callback();
    const std::int64_t t = rig.NowNs();
    std::uint32_t taken = 0;
    while (QueuePush(rig.path->queue, NoteOn(t, 60))) ++taken;
    EXPECT_EQ(taken, kQueueCapacity - kReleaseReserve);
    EXPECT_EQ(rig.path->queue.droppedStrikes.load(), 1u);
    for (std::uint32_t i = 0; i < kReleaseReserve - 1; ++i) {
        ASSERT_TRUE(QueuePush(rig.path->queue, NoteOn(t, 60, 0))) << i;
    }
    ASSERT_TRUE(QueuePush(rig.path->queue, {t, MessageKind::Reset}));
    EXPECT_FALSE(QueuePush(rig.path->queue, NoteOn(t, 61, 0)));  // no slot at all
    EXPECT_EQ(rig.path->queue.lostReleases.load(), 1u);

    for (int i = 0; i < 10; ++i) rig.Callback();
    ASSERT_EQ(rig.sink.applied.size(), kQueueCapacity + 1);
    EXPECT_EQ(rig.sink.applied[kQueueCapacity - 1].message.kind, MessageKind::Reset);
    EXPECT_EQ(rig.sink.applied.back().message.kind, MessageKind::Silence);  // for the lost one
    EXPECT_TRUE(QueuePush(rig.path->queue, NoteOn(t, 60)));                 // room again
}

// A second without an output while the loop sent on: the next output's first callback plays
// none of the strikes that fell due meanwhile, takes their releases and the program change,
// silences what still sounds, and places what is due after it on the new clock's blocks.
TEST(AudioPath, AfterAnOutageNothingThatFellDueMeanwhileSounds) {
    Rig rig;
    rig.Callback();
    const std::int64_t lostNs = rig.NowNs();
    const TimedMessage program{lostNs + 100'000'000, MessageKind::Short, 0xC0, 19, 0};
    for (int i = 0; i < 10; ++i) {
        const std::int64_t t = lostNs + i * 50'000'000LL;
        ASSERT_TRUE(QueuePush(rig.path->queue, NoteOn(t, 60 + i)));
        ASSERT_TRUE(QueuePush(rig.path->queue, NoteOn(t + 20'000'000, 60 + i, 0)));
        if (i == 2) {
            ASSERT_TRUE(QueuePush(rig.path->queue, program));
        }
    }
    ASSERT_TRUE(QueuePush(rig.path->atOnce, NoteOn(lostNs + 300'000'000, 50)));
    ASSERT_TRUE(QueuePush(rig.path->atOnce, NoteOn(lostNs + 310'000'000, 50, 0)));
    AudioPathResume(*rig.path);

    const std::int64_t backNs = lostNs + 1'000'000'000;
    const std::int64_t nextDue = backNs + 5'000'000;
    ASSERT_TRUE(QueuePush(rig.path->queue, NoteOn(nextDue, 72)));
    rig.sink.applied.clear();
    const std::int64_t firstFrame = rig.sink.rendered;
    for (int i = 0; i < 5; ++i) {
        AudioPathCallback(*rig.path, backNs + i * PeriodNs(), kPeriod, rig.left, rig.right);
    }
    int releases = 0;
    bool programSeen = false;
    bool silenced = false;
    for (const Applied& a : rig.sink.applied) {
        if (a.message.data1 == 72) continue;
        EXPECT_EQ(a.frame, firstFrame);
        EXPECT_FALSE(IsStrike(a.message)) << "note " << int(a.message.data1) << " sounded late";
        EXPECT_FALSE(silenced) << "applied after the silence";
        if (a.message.kind == MessageKind::Silence) silenced = true;
        if (a.message.status == 0xC0) programSeen = true;
        if (a.message.status == 0x90 && a.message.data2 == 0) ++releases;
    }
    EXPECT_EQ(releases, 11);
    EXPECT_TRUE(programSeen);
    EXPECT_TRUE(silenced);
    ASSERT_FALSE(rig.sink.applied.empty());
    const Applied& next = rig.sink.applied.back();
    ASSERT_EQ(next.message.data1, 72);
    const double offset = std::floor((nextDue + kLatencyNs - backNs) * kRate / 1e9);
    EXPECT_EQ(next.frame,
              firstFrame + static_cast<std::int64_t>(offset) / kBlockFrames * kBlockFrames);
}

// Neither sending nor the callbacks allocate, publishing the clock included.
TEST(AudioPath, NeitherTheQueueNorTheCallbackAllocates) {
    Rig rig;
    SampleClock published;
    rig.path->published = &published;
    const long before = g_allocations.load();
    for (int i = 0; i < 500; ++i) {
        QueuePush(rig.path->queue, NoteOn(rig.NowNs(), 60 + i % 12));
        QueuePush(rig.path->queue, {rig.NowNs(), MessageKind::Reset});
        rig.Callback(i % 2 ? 1'000'000 : -1'000'000);
    }
    for (int i = 0; i < 3; ++i) rig.Callback();
    EXPECT_EQ(g_allocations.load(), before);
    EXPECT_EQ(rig.sink.applied.size(), 1000u);
}

}  // namespace
