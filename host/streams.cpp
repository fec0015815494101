#include "host/streams.h"

#include <algorithm>
#include <cstring>

namespace host {

const Vst3IBStreamVtbl MemoryStream::vtbl = {
    facetQueryInterface<Vst3IBStream>,
    facetAddRef<Vst3IBStream>,
    facetRelease<Vst3IBStream>,
    read,
    write,
    seek,
    tell,
};

MemoryStream::MemoryStream(std::vector<uint8_t> bytes, StreamBehaviour behaviour)
    : facet_{{&vtbl}, this}, bytes_(std::move(bytes)), behaviour_(behaviour) {}

void* MemoryStream::FindInterface(const uint8_t* iid) {
    if (SameId(iid, VST3_IID_FUnknown) || SameId(iid, VST3_IID_IBStream)) return &facet_.iface;
    return nullptr;
}

Vst3TResult MemoryStream::read(Vst3IBStream* self, void* buffer, int32_t numBytes, int32_t* numBytesRead) {
    MemoryStream& s = Self<MemoryStream>(self);
    ++s.counts_.reads;
    s.readRequests_.push_back(numBytes);
    if (numBytesRead) *numBytesRead = 0;
    if (s.behaviour_.readResult != VST3_kResultOk) return s.behaviour_.readResult;
    if (numBytes < 0 || (numBytes > 0 && !buffer)) return VST3_kInvalidArgument;

    const int64_t available = std::max<int64_t>(0, static_cast<int64_t>(s.bytes_.size()) - s.position_);
    int64_t n = std::min<int64_t>(numBytes, available);
    if (s.behaviour_.maxReadPerCall > 0) n = std::min<int64_t>(n, s.behaviour_.maxReadPerCall);
    if (n > 0) std::memcpy(buffer, s.bytes_.data() + s.position_, static_cast<size_t>(n));
    s.position_ += n;
    if (numBytesRead) *numBytesRead = static_cast<int32_t>(n);
    return VST3_kResultOk;
}

Vst3TResult MemoryStream::write(Vst3IBStream* self, void* buffer, int32_t numBytes, int32_t* numBytesWritten) {
    MemoryStream& s = Self<MemoryStream>(self);
    ++s.counts_.writes;
    if (numBytesWritten) *numBytesWritten = 0;
    if (s.behaviour_.writeResult != VST3_kResultOk) return s.behaviour_.writeResult;
    if (numBytes < 0 || (numBytes > 0 && !buffer)) return VST3_kInvalidArgument;

    int64_t n = numBytes;
    if (s.behaviour_.maxWritePerCall > 0) n = std::min<int64_t>(n, s.behaviour_.maxWritePerCall);
    // A position past the end (after a seek) leaves a zero-filled gap.
    const size_t end = static_cast<size_t>(s.position_ + n);
    if (end > s.bytes_.size()) s.bytes_.resize(end, 0);
    if (n > 0) std::memcpy(s.bytes_.data() + s.position_, buffer, static_cast<size_t>(n));
    s.position_ += n;
    if (numBytesWritten) *numBytesWritten = static_cast<int32_t>(n);
    return VST3_kResultOk;
}

Vst3TResult MemoryStream::seek(Vst3IBStream* self, int64_t pos, int32_t mode, int64_t* result) {
    MemoryStream& s = Self<MemoryStream>(self);
    ++s.counts_.seeks;
    if (!s.behaviour_.seekable) return VST3_kResultFalse;
    int64_t base = 0;
    switch (mode) {
        case VST3_kIBSeekSet: base = 0; break;
        case VST3_kIBSeekCur: base = s.position_; break;
        case VST3_kIBSeekEnd: base = static_cast<int64_t>(s.bytes_.size()); break;
        default: return VST3_kInvalidArgument;
    }
    const int64_t target = base + pos;
    if (target < 0) return VST3_kInvalidArgument;
    s.position_ = target;
    if (result) *result = target;
    return VST3_kResultOk;
}

Vst3TResult MemoryStream::tell(Vst3IBStream* self, int64_t* pos) {
    MemoryStream& s = Self<MemoryStream>(self);
    ++s.counts_.tells;
    if (!s.behaviour_.seekable) return VST3_kResultFalse;
    if (!pos) return VST3_kInvalidArgument;
    *pos = s.position_;
    return VST3_kResultOk;
}

}  // namespace host
