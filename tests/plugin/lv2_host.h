// A host of our own for the plug-in's tests: loads the bundle from the build tree through lilv,
// maps URIs, runs a worker in step with run() (as a host's worker thread would, between two
// cycles), and feeds positions and reads the MIDI the plug-in writes, each with its frame.
#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lv2_test {

inline constexpr char kPluginUri[] = "urn:sorvanta:lv2";

// Counts the allocations made on this thread while `counting` is set (lv2_host_alloc.cpp).
struct AllocationWatch {
    static void Begin();
    static long End();  // the allocations since Begin
    // The host's own work inside a run() (its worker queue) is not the plug-in's: not counted.
    static bool Suspend();
    static void Resume(bool watching);
};

struct MidiEvent {
    std::int64_t frame;
    std::uint8_t status, data1, data2;
    bool operator==(const MidiEvent&) const = default;
};

// What the host says at a frame: a time:Position with the fields set here.
struct Transport {
    double speed = 1;
    double bpm = 120;
    double beatsPerBar = 4;
    std::int64_t bar = 0;
    double barBeat = 0;
};

class UridMap {
  public:
    LV2_URID Map(const char* uri) {
        const auto found = ids_.find(uri);
        if (found != ids_.end()) return found->second;
        uris_.push_back(uri);
        return ids_[uri] = static_cast<LV2_URID>(uris_.size());
    }
    const char* Unmap(LV2_URID id) const { return id >= 1 && id <= uris_.size() ? uris_[id - 1].c_str() : nullptr; }
    LV2_URID_Map map{this, [](LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*>(h)->Map(uri); }};
    LV2_URID_Unmap unmap{this, [](LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<UridMap*>(h)->Unmap(id); }};

  private:
    std::map<std::string, LV2_URID> ids_;
    std::vector<std::string> uris_;
};

class Host {
  public:
    explicit Host(double sampleRate = 48000, bool withWorker = true) : rate_(sampleRate) {
        world_ = lilv_world_new();
        lilv_world_load_all(world_);  // LV2_PATH names the build tree's bundle folder
        LilvNode* uri = lilv_new_uri(world_, kPluginUri);
        plugin_ = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), uri);
        lilv_node_free(uri);
        if (plugin_ == nullptr) return;
        features_.push_back(&mapFeature_);
        features_.push_back(&unmapFeature_);
        if (withWorker) features_.push_back(&scheduleFeature_);
        features_.push_back(nullptr);
        instance_ = lilv_plugin_instantiate(plugin_, rate_, features_.data());
        if (instance_ == nullptr) return;
        worker_ = static_cast<const LV2_Worker_Interface*>(
            lilv_instance_get_extension_data(instance_, LV2_WORKER__interface));
        lilv_instance_connect_port(instance_, 0, in_.data());
        lilv_instance_connect_port(instance_, 1, out_.data());
        for (std::uint32_t i = 0; i < 3; ++i) lilv_instance_connect_port(instance_, 2 + i, &controls_[i]);
        lv2_atom_forge_init(&forge_, &urids_.map);
        lilv_instance_activate(instance_);
    }
    ~Host() {
        if (instance_ != nullptr) {
            lilv_instance_deactivate(instance_);
            lilv_instance_free(instance_);
        }
        lilv_world_free(world_);
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    bool loaded() const { return instance_ != nullptr; }
    // As a host takes the plug-in out of its graph and puts it back.
    void Reactivate() {
        lilv_instance_deactivate(instance_);
        lilv_instance_activate(instance_);
    }
    const LilvPlugin* plugin() const { return plugin_; }
    LilvInstance* instance() const { return instance_; }
    LV2_URID_Map* map() { return &urids_.map; }
    LV2_URID_Unmap* unmap() { return &urids_.unmap; }
    LilvWorld* world() const { return world_; }
    std::int64_t frame() const { return frame_; }
    void SetArpeggio(bool on) { controls_[0] = on ? 1.0f : 0.0f; }
    void SetTranspose(int semitones) { controls_[1] = static_cast<float>(semitones); }
    void SetMetronome(bool on) { controls_[2] = on ? 1.0f : 0.0f; }
    // The room the host gives the output sequence's events (64 KiB less its header unless set).
    void SetOutputCapacity(std::uint32_t bytes) { outCapacity_ = bytes; }

    // The host's transport at frame `at` of the next block.
    void SendPosition(const Transport& t, std::uint32_t at = 0) {
        position_ = t;
        positionAt_ = at;
    }
    // From the next block on, a position with every block, counted from `t` at that block (as
    // hosts do that send it each cycle); nullopt ends it.
    void SendPositionEveryBlock(std::optional<Transport> t) {
        everyBlock_ = t;
        everyBlockFrom_ = frame_;
    }
    // A patch:Set of the theme file, with the next block.
    void SendThemeFile(const std::string& path) { themeFile_ = path; }
    // A patch:Get of every parameter, with the next block.
    void SendPatchGet() { patchGet_ = true; }
    // The theme file paths the plug-in told the host of (its patch:Set messages), in order.
    std::vector<std::string> announcedPaths;

    // One run() of `frames`; then the worker's jobs and their responses, as between two cycles.
    // The MIDI it wrote goes to `midi`, each event with the host's frame count.
    void Run(std::uint32_t frames, std::vector<MidiEvent>& midi, long* allocations = nullptr) {
        WriteInput();
        out_[0] = {};
        reinterpret_cast<LV2_Atom*>(out_.data())->size = outCapacity_;
        if (allocations != nullptr) AllocationWatch::Begin();
        lilv_instance_run(instance_, frames);
        if (allocations != nullptr) *allocations += AllocationWatch::End();
        ReadOutput(midi);
        frame_ += frames;
        RunWorker();
    }
    // Runs `total` frames in blocks whose sizes cycle through `blocks`.
    void RunFor(std::int64_t total, const std::vector<std::uint32_t>& blocks, std::vector<MidiEvent>& midi,
                long* allocations = nullptr) {
        const std::int64_t end = frame_ + total;
        for (std::size_t i = 0; frame_ < end; ++i) {
            const auto size = static_cast<std::uint32_t>(std::min<std::int64_t>(blocks[i % blocks.size()], end - frame_));
            Run(size, midi, allocations);
        }
    }

  private:
    static LV2_Worker_Status Schedule(LV2_Worker_Schedule_Handle handle, std::uint32_t size, const void* data) {
        auto* host = static_cast<Host*>(handle);
        const bool watching = AllocationWatch::Suspend();
        host->jobs_.emplace_back(static_cast<const char*>(data), size);
        AllocationWatch::Resume(watching);
        return LV2_WORKER_SUCCESS;
    }
    static LV2_Worker_Status Respond(LV2_Worker_Respond_Handle handle, std::uint32_t size, const void* data) {
        auto* host = static_cast<Host*>(handle);
        host->responses_.emplace_back(static_cast<const char*>(data), size);
        return LV2_WORKER_SUCCESS;
    }
    void RunWorker() {
        if (worker_ == nullptr) return;
        for (const std::string& job : jobs_)
            worker_->work(lilv_instance_get_handle(instance_), Respond, this, job.size(), job.data());
        jobs_.clear();
        for (const std::string& response : responses_)
            worker_->work_response(lilv_instance_get_handle(instance_), response.size(), response.data());
        responses_.clear();
    }
    LV2_URID U(const char* uri) { return urids_.Map(uri); }
    void WriteInput() {
        lv2_atom_forge_set_buffer(&forge_, reinterpret_cast<std::uint8_t*>(in_.data()), in_.size() * 8);
        LV2_Atom_Forge_Frame& sequence = frames_[0];  // members: the forge keeps their addresses
        lv2_atom_forge_sequence_head(&forge_, &sequence, 0);
        LV2_Atom_Forge_Frame& object = frames_[1];
        // In time order: the file at the block's start, then the position.
        if (themeFile_) {
            lv2_atom_forge_frame_time(&forge_, 0);
            lv2_atom_forge_object(&forge_, &object, 0, U(LV2_PATCH__Set));
            lv2_atom_forge_key(&forge_, U(LV2_PATCH__property));
            lv2_atom_forge_urid(&forge_, U("urn:sorvanta:lv2#themeFile"));
            lv2_atom_forge_key(&forge_, U(LV2_PATCH__value));
            lv2_atom_forge_path(&forge_, themeFile_->c_str(), static_cast<std::uint32_t>(themeFile_->size() + 1));
            lv2_atom_forge_pop(&forge_, &object);
            themeFile_.reset();
        }
        if (patchGet_) {
            lv2_atom_forge_frame_time(&forge_, 0);
            lv2_atom_forge_object(&forge_, &object, 0, U(LV2_PATCH__Get));
            lv2_atom_forge_pop(&forge_, &object);
            patchGet_ = false;
        }
        if (everyBlock_) {
            Transport t = *everyBlock_;
            const double beats = t.bar * t.beatsPerBar + t.barBeat +
                                 static_cast<double>(frame_ - everyBlockFrom_) * t.bpm / (60.0 * rate_);
            t.bar = static_cast<std::int64_t>(beats / t.beatsPerBar);
            t.barBeat = beats - static_cast<double>(t.bar) * t.beatsPerBar;
            position_ = t;
        }
        if (position_) {
            lv2_atom_forge_frame_time(&forge_, positionAt_);
            lv2_atom_forge_object(&forge_, &object, 0, U(LV2_TIME__Position));
            lv2_atom_forge_key(&forge_, U(LV2_TIME__speed));
            lv2_atom_forge_float(&forge_, static_cast<float>(position_->speed));
            lv2_atom_forge_key(&forge_, U(LV2_TIME__beatsPerMinute));
            lv2_atom_forge_float(&forge_, static_cast<float>(position_->bpm));
            lv2_atom_forge_key(&forge_, U(LV2_TIME__beatsPerBar));
            lv2_atom_forge_float(&forge_, static_cast<float>(position_->beatsPerBar));
            lv2_atom_forge_key(&forge_, U(LV2_TIME__bar));
            lv2_atom_forge_long(&forge_, position_->bar);
            lv2_atom_forge_key(&forge_, U(LV2_TIME__barBeat));
            lv2_atom_forge_float(&forge_, static_cast<float>(position_->barBeat));
            lv2_atom_forge_pop(&forge_, &object);
            position_.reset();
            positionAt_ = 0;
        }
        lv2_atom_forge_pop(&forge_, &sequence);
    }
    void ReadOutput(std::vector<MidiEvent>& midi) {
        const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*>(out_.data());
        LV2_ATOM_SEQUENCE_FOREACH(sequence, event) {
            if (event->body.type == U(LV2_ATOM__Object)) {
                const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
                const LV2_Atom* property = nullptr;
                const LV2_Atom* value = nullptr;
                lv2_atom_object_get(object, U(LV2_PATCH__property), &property, U(LV2_PATCH__value), &value, 0);
                if (object->body.otype == U(LV2_PATCH__Set) && property != nullptr && value != nullptr &&
                    value->type == U(LV2_ATOM__Path) &&
                    reinterpret_cast<const LV2_Atom_URID*>(property)->body == U("urn:sorvanta:lv2#themeFile"))
                    announcedPaths.emplace_back(static_cast<const char*>(LV2_ATOM_BODY_CONST(value)));
                continue;
            }
            if (event->body.type != U(LV2_MIDI__MidiEvent)) continue;
            const auto* bytes = static_cast<const std::uint8_t*>(LV2_ATOM_BODY_CONST(&event->body));
            MidiEvent m{frame_ + event->time.frames, bytes[0], event->body.size > 1 ? bytes[1] : std::uint8_t{0},
                        event->body.size > 2 ? bytes[2] : std::uint8_t{0}};
            midi.push_back(m);
        }
    }

    double rate_;
    UridMap urids_;
    LV2_Feature mapFeature_{LV2_URID__map, &urids_.map};
    LV2_Feature unmapFeature_{LV2_URID__unmap, &urids_.unmap};
    LV2_Worker_Schedule schedule_{this, Schedule};
    LV2_Feature scheduleFeature_{LV2_WORKER__schedule, &schedule_};
    std::vector<const LV2_Feature*> features_;
    LilvWorld* world_ = nullptr;
    const LilvPlugin* plugin_ = nullptr;
    LilvInstance* instance_ = nullptr;
    const LV2_Worker_Interface* worker_ = nullptr;
    std::vector<std::uint64_t> in_ = std::vector<std::uint64_t>(8192);   // 64 KiB, 8-byte aligned
    std::vector<std::uint64_t> out_ = std::vector<std::uint64_t>(8192);
    std::uint32_t outCapacity_ = static_cast<std::uint32_t>(8192 * 8 - 8);
    float controls_[3] = {0, 0, 0};
    LV2_Atom_Forge forge_ = {};
    LV2_Atom_Forge_Frame frames_[2] = {};
    std::optional<Transport> position_;
    std::uint32_t positionAt_ = 0;
    std::optional<Transport> everyBlock_;
    std::int64_t everyBlockFrom_ = 0;
    std::optional<std::string> themeFile_;
    bool patchGet_ = false;
    std::vector<std::string> jobs_;
    std::vector<std::string> responses_;
    std::int64_t frame_ = 0;
};

}  // namespace lv2_test
