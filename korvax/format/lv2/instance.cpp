#include "korvax/format/lv2/instance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>

namespace korvax::lv2 {
namespace {

// The largest block the processor is set up for when the host names none;
// longer runs are cut into blocks of this size.
constexpr int32_t kDefaultBlockLimit = 8192;
// A host may name any length; beyond this, scratch would cost more than the
// cuts it saves.
constexpr int32_t kLargestBlockLimit = 65536;
constexpr uint8_t kControlChange = 0xB0;
constexpr uint32_t kStateFlags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;

const void* feature(const LV2_Feature* const* features, const char* uri) {
  if (features == nullptr) return nullptr;
  for (const LV2_Feature* const* f = features; *f != nullptr; ++f) {
    if ((*f)->URI != nullptr && std::strcmp((*f)->URI, uri) == 0) return (*f)->data;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<lv2Instance> lv2Instance::Create(plugin::Plugin& plugin, const char* uri, double rate,
                                                 const LV2_Feature* const* features) {
  auto* map = static_cast<LV2_URID_Map*>(const_cast<void*>(feature(features, LV2_URID__map)));
  if (map == nullptr || map->map == nullptr) return nullptr;
  std::unique_ptr<plugin::Processor> processor = plugin.CreateProcessor();
  if (!processor) return nullptr;
  PortLayout layout = LayOutPorts(*processor);
  auto component = std::make_unique<plugin::componentImpl>(std::move(processor));
  if (component->attachPrograms() || component->Initialize()) return nullptr;
  const int32_t maxBlock = blockLimit(features, *map);
  const plugin::ProcessSetup setup{0, 0, maxBlock, rate};
  if (component->SetupProcessing(&setup)) return nullptr;

  std::unique_ptr<lv2Instance> instance(new lv2Instance(std::move(component), std::move(layout)));
  instance->maxBlock_ = maxBlock;
  instance->log_ = static_cast<LV2_Log_Log*>(const_cast<void*>(feature(features, LV2_LOG__log)));
  instance->name_ = plugin.GetInfo().Name;
  const auto id = [map](const std::string& u) { return map->map(map->handle, u.c_str()); };
  instance->urid_ = {
      id(LV2_ATOM__Sequence), id(LV2_ATOM__Chunk),    id(LV2_ATOM__Vector),
      id(LV2_ATOM__Float),    id(LV2_ATOM__beatTime), id(LV2_MIDI__MidiEvent),
      id(LV2_LOG__Error),     id(std::string(uri) + "#state"), id(std::string(uri) + "#ports"),
  };
  instance->silence_.assign(static_cast<size_t>(maxBlock), 0.0f);
  instance->discard_.assign(static_cast<size_t>(maxBlock), 0.0f);
  return instance;
}

lv2Instance::lv2Instance(std::unique_ptr<plugin::componentImpl> component, PortLayout layout)
    : component_(std::move(component)),
      layout_(std::move(layout)),
      ports_(layout_.count, nullptr),
      applied_(new std::atomic<float>[layout_.controlInputs()]),
      shown_(layout_.controls.size() - layout_.controlInputs()) {
  for (size_t i = 0; i < layout_.controlInputs(); ++i) applied_[i].store(std::numeric_limits<float>::quiet_NaN());
  for (int32_t channels : layout_.inputBusChannels) inputChannels_.emplace_back(static_cast<size_t>(channels));
  for (int32_t channels : layout_.outputBusChannels) outputChannels_.emplace_back(static_cast<size_t>(channels));
  for (std::vector<float*>& c : inputChannels_) inputBuses_.push_back({c.data(), static_cast<int32_t>(c.size())});
  for (std::vector<float*>& c : outputChannels_) outputBuses_.push_back({c.data(), static_cast<int32_t>(c.size())});
}

lv2Instance::~lv2Instance() {
  if (Status err = component_->Terminate()) logLine(("terminate: " + err->Text()).c_str());
}

int32_t lv2Instance::blockLimit(const LV2_Feature* const* features, LV2_URID_Map& map) {
  const auto* options = static_cast<const LV2_Options_Option*>(feature(features, LV2_OPTIONS__options));
  if (options == nullptr) return kDefaultBlockLimit;
  const LV2_URID maxLength = map.map(map.handle, LV2_BUF_SIZE__maxBlockLength);
  const LV2_URID atomInt = map.map(map.handle, LV2_ATOM__Int);
  for (const LV2_Options_Option* o = options; o->key != 0 || o->value != nullptr; ++o) {
    if (o->key == maxLength && o->type == atomInt && o->size == sizeof(int32_t) && o->value != nullptr) {
      const int32_t length = *static_cast<const int32_t*>(o->value);
      if (length > 0) return std::min(length, kLargestBlockLimit);
    }
  }
  return kDefaultBlockLimit;
}

void lv2Instance::ConnectPort(uint32_t port, void* data) {
  if (port < ports_.size()) ports_[port] = data;
}

void lv2Instance::Activate() {
  component_->SetActive(true);
  component_->SetProcessing(true);
}

void lv2Instance::Deactivate() {
  component_->SetProcessing(false);
  component_->SetActive(false);
}

void lv2Instance::Run(uint32_t frames) {
  const uint32_t limit = static_cast<uint32_t>(maxBlock_);
  uint32_t start = 0;
  do {
    const uint32_t end = frames - start > limit ? start + limit : frames;
    runSlice(start, end, frames, start == 0);
    start = end;
  } while (start < frames);
  writeControlOutputs();
}

void lv2Instance::runSlice(uint32_t start, uint32_t end, uint32_t frames, bool first) {
  Result<bool> begun = component_->BeginBlock(static_cast<int32_t>(end - start),
                                              static_cast<int32_t>(inputBuses_.size()),
                                              static_cast<int32_t>(outputBuses_.size()));
  if (!begun || !*begun) {
    silenceOutputs(start, end);
    return;
  }
  if (first) applyControlInputs();
  addControllers(start, end, frames);
  for (const AudioPort& port : layout_.audio) {
    float* data = static_cast<float*>(ports_[port.index]);
    std::vector<std::vector<float*>>& buses = port.output ? outputChannels_ : inputChannels_;
    float* fallback = port.output ? discard_.data() : silence_.data();
    buses[port.bus][static_cast<size_t>(port.channel)] = data != nullptr ? data + start : fallback;
  }
  component_->RunBlock({inputBuses_, outputBuses_, nullptr, nullptr});
}

void lv2Instance::applyControlInputs() {
  for (size_t i = 0; i < layout_.controlInputs(); ++i) {
    const ControlPort& port = layout_.controls[i];
    const float* data = static_cast<const float*>(ports_[port.index]);
    if (data == nullptr) continue;
    const float value = *data;
    // NaN keeps the last good value.
    if (std::isnan(value) || value == applied_[i].load(std::memory_order_relaxed)) continue;
    applied_[i].store(value, std::memory_order_relaxed);
    const param::Parameter& p = *port.parameter;
    const double plain = std::clamp(static_cast<double>(value), p.Min, p.Max);
    component_->AddParameterChange({p.ID, p.Normalize(plain), 0});
  }
}

// A controller at or past the run's end applies at the end of its last block.
void lv2Instance::addControllers(uint32_t start, uint32_t end, uint32_t frames) {
  if (layout_.midi.empty()) return;
  const auto* sequence = static_cast<const LV2_Atom_Sequence*>(ports_[layout_.midi[0].index]);
  if (sequence == nullptr || sequence->atom.type != urid_.atomSequence || sequence->body.unit == urid_.atomBeatTime) {
    return;
  }
  const auto* body = reinterpret_cast<const uint8_t*>(&sequence->body);
  const uint32_t size = sequence->atom.size;
  const bool last = end == frames;
  // Walks the events by their stated sizes, never past the sequence's own.
  for (uint32_t offset = sizeof(LV2_Atom_Sequence_Body); offset <= size && size - offset >= sizeof(LV2_Atom_Event);) {
    const auto* event = reinterpret_cast<const LV2_Atom_Event*>(body + offset);
    if (event->body.size > size - offset - sizeof(LV2_Atom_Event)) break;
    offset += lv2_atom_pad_size(static_cast<uint32_t>(sizeof(LV2_Atom_Event)) + event->body.size);
    if (event->body.type != urid_.midiEvent || event->body.size < 3) continue;
    const auto* message = reinterpret_cast<const uint8_t*>(event + 1);
    if ((message[0] & 0xF0) != kControlChange) continue;
    const int64_t frame = std::clamp<int64_t>(event->time.frames, 0, frames);
    if (frame < start || (frame >= end && !(last && frame == end))) continue;
    component_->AddControllerChange(static_cast<int16_t>(message[0] & 0x0F), static_cast<int16_t>(message[1] & 0x7F),
                                    static_cast<uint8_t>(message[2] & 0x7F), static_cast<int32_t>(frame - start));
  }
}

// The plain value is worked out again only when the parameter moved: a
// logarithmic curve costs a noticeable part of a short run.
void lv2Instance::writeControlOutputs() {
  for (size_t i = 0; i < shown_.size(); ++i) {
    const ControlPort& port = layout_.controls[layout_.controlInputs() + i];
    float* data = static_cast<float*>(ports_[port.index]);
    if (data == nullptr) continue;
    shownValue& shown = shown_[i];
    const double normalized = port.parameter->GetNormalized();
    if (normalized != shown.normalized) shown = {normalized, static_cast<float>(port.parameter->Denormalize(normalized))};
    *data = shown.plain;
  }
}

void lv2Instance::silenceOutputs(uint32_t start, uint32_t end) noexcept {
  for (const AudioPort& port : layout_.audio) {
    float* data = static_cast<float*>(ports_[port.index]);
    if (port.output && data != nullptr) std::fill(data + start, data + end, 0.0f);
  }
}

void lv2Instance::SilenceAfterFault(uint32_t frames) noexcept { silenceOutputs(0, frames); }

void lv2Instance::logLine(const char* text) {
  if (log_ != nullptr && log_->printf != nullptr) log_->printf(log_->handle, urid_.logError, "%s: %s\n", name_.c_str(), text);
}

LV2_State_Status lv2Instance::Save(LV2_State_Store_Function store, LV2_State_Handle handle) {
  if (store == nullptr) return LV2_STATE_ERR_UNKNOWN;
  Result<std::vector<uint8_t>> bytes = component_->GetState();
  if (!bytes) return LV2_STATE_ERR_UNKNOWN;
  const size_t count = layout_.controlInputs();
  std::vector<uint8_t> ports(sizeof(LV2_Atom_Vector_Body) + count * sizeof(float));
  const LV2_Atom_Vector_Body header{sizeof(float), urid_.atomFloat};
  std::memcpy(ports.data(), &header, sizeof header);
  for (size_t i = 0; i < count; ++i) {
    // A control never applied yet is saved as the value in effect: NaN does
    // not survive hosts' text formats, and a port that differs from it still
    // applies on the first run after the restore.
    float value = applied_[i].load(std::memory_order_relaxed);
    if (std::isnan(value)) {
      const param::Parameter& p = *layout_.controls[i].parameter;
      value = static_cast<float>(p.Denormalize(p.GetNormalized()));
    }
    std::memcpy(ports.data() + sizeof header + i * sizeof(float), &value, sizeof value);
  }
  LV2_State_Status status = store(handle, urid_.componentKey, bytes->data(), bytes->size(), urid_.atomChunk, kStateFlags);
  if (status != LV2_STATE_SUCCESS) return status;
  return store(handle, urid_.portsKey, ports.data(), ports.size(), urid_.atomVector, kStateFlags);
}

LV2_State_Status lv2Instance::refuse(LV2_State_Status status, const std::string& why) {
  logLine(("state not restored: " + why).c_str());
  return status;
}

LV2_State_Status lv2Instance::Restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
  if (retrieve == nullptr) return refuse(LV2_STATE_ERR_UNKNOWN, "the host gave no retrieve function");
  size_t size = 0, portsSize = 0;
  uint32_t type = 0, portsType = 0, flags = 0;
  const void* state = retrieve(handle, urid_.componentKey, &size, &type, &flags);
  const void* ports = retrieve(handle, urid_.portsKey, &portsSize, &portsType, &flags);
  // A preset of port values only, or a host's default state, carries
  // nothing of ours: there is nothing to restore.
  if (state == nullptr && ports == nullptr) return LV2_STATE_SUCCESS;
  if (state == nullptr) return refuse(LV2_STATE_ERR_NO_PROPERTY, "it holds no component state");
  if (type != urid_.atomChunk) return refuse(LV2_STATE_ERR_BAD_TYPE, "its component state is not a chunk");
  const std::span<const uint8_t> bytes(static_cast<const uint8_t*>(state), size);

  const size_t count = layout_.controlInputs();
  LV2_Atom_Vector_Body header{};
  if (ports != nullptr && portsType == urid_.atomVector && portsSize == sizeof header + count * sizeof(float)) {
    std::memcpy(&header, ports, sizeof header);
  }
  if (header.child_size != sizeof(float) || header.child_type != urid_.atomFloat) {
    return refuse(LV2_STATE_ERR_BAD_TYPE, "its port values are missing or damaged");
  }
  // The core lets the parameters of a state through when only its custom
  // data cannot be read, and reports the failure: refused here, so the
  // instance goes back to what it was.
  Result<std::vector<uint8_t>> before = component_->GetState();
  if (!before) return refuse(LV2_STATE_ERR_UNKNOWN, before.error().Text());
  if (Status err = component_->SetState(bytes)) {
    (void)component_->SetState(*before);
    return refuse(LV2_STATE_ERR_UNKNOWN, err->Text());
  }
  for (size_t i = 0; i < count; ++i) {
    float value;
    std::memcpy(&value, static_cast<const uint8_t*>(ports) + sizeof header + i * sizeof(float), sizeof value);
    applied_[i].store(value, std::memory_order_relaxed);
  }
  return LV2_STATE_SUCCESS;
}

}  // namespace korvax::lv2
