// The host's IBStream over a byte buffer. One class covers the streams a
// plug-in meets in practice: seekable memory streams, streams that cannot
// seek or tell, streams that deliver reads in short pieces or accept writes
// only partly, and streams whose calls fail with a chosen result code.
#pragma once

#include "host/com.h"

#include <vector>

namespace host {

struct StreamBehaviour {
    bool seekable = true;               // false: seek and tell answer kResultFalse
    int32_t maxReadPerCall = 0;         // > 0: a read returns at most this many bytes
    int32_t maxWritePerCall = 0;        // > 0: a write stores at most this many bytes
    Vst3TResult readResult = VST3_kResultOk;   // non-zero: reads fail with it, nothing moves
    Vst3TResult writeResult = VST3_kResultOk;  // non-zero: writes fail with it, nothing moves
};

class MemoryStream final : public RefCounted {
public:
    explicit MemoryStream(std::vector<uint8_t> bytes = {}, StreamBehaviour behaviour = {});

    Vst3IBStream* Interface() { return &facet_.iface; }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    int64_t Position() const { return position_; }
    void SetBehaviour(const StreamBehaviour& behaviour) { behaviour_ = behaviour; }

    // Calls seen so far, for tests that check how a plug-in reads.
    struct Counts {
        int reads = 0;
        int writes = 0;
        int seeks = 0;
        int tells = 0;
    };
    const Counts& CallCounts() const { return counts_; }
    // The numBytes argument of every read call, in order.
    const std::vector<int32_t>& ReadRequests() const { return readRequests_; }

    void* FindInterface(const uint8_t* iid) override;

private:
    static Vst3TResult read(Vst3IBStream* self, void* buffer, int32_t numBytes, int32_t* numBytesRead);
    static Vst3TResult write(Vst3IBStream* self, void* buffer, int32_t numBytes, int32_t* numBytesWritten);
    static Vst3TResult seek(Vst3IBStream* self, int64_t pos, int32_t mode, int64_t* result);
    static Vst3TResult tell(Vst3IBStream* self, int64_t* pos);

    static const Vst3IBStreamVtbl vtbl;

    Facet<Vst3IBStream> facet_;
    std::vector<uint8_t> bytes_;
    StreamBehaviour behaviour_;
    int64_t position_ = 0;
    Counts counts_;
    std::vector<int32_t> readRequests_;
};

}  // namespace host
