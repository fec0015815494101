// One whole life of a Velmor instance through the built bundle, for the leak
// check: create, initialise, set up, process with automation and MIDI events,
// save the state and load it into a second instance, terminate, release and
// unload. Exits non-zero at the first call that fails.
#include <cstdio>
#include <string>
#include <vector>

#include "host/event_list.h"
#include "host/parameter_changes.h"
#include "host/plugin.h"
#include "host/process_block.h"
#include "host/streams.h"

namespace {

constexpr int32_t kBlock = 256;
constexpr int kBlocks = 16;

host::Status check(bool ok, const std::string& what) {
  if (ok) return {};
  return std::unexpected(what + " failed");
}

// Everything after initialize up to processing.
host::Status prepare(host::Plugin& p) {
  if (auto s = p.SetBusArrangements({VST3_kStereo}, {VST3_kStereo}); !s) return s;
  if (auto s = p.ActivateBuses(); !s) return s;
  if (auto s = p.SetupProcessing(48000, kBlock); !s) return s;
  if (auto s = p.SetActive(true); !s) return s;
  return p.SetProcessing(true);
}

// Noise through the effect, with a frequency sweep and order steps as
// sample-accurate automation and notes on the MIDI input.
host::Status run(host::Plugin& p) {
  std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
  auto changes = host::MakeRef<host::ParameterChanges>();
  auto events = host::MakeRef<host::EventList>();
  uint32_t noise = 1;
  for (int b = 0; b < kBlocks; ++b) {
    for (int32_t i = 0; i < kBlock; ++i) {
      noise = noise * 1664525u + 1013904223u;
      inL[static_cast<size_t>(i)] = static_cast<float>(noise >> 8) / 16777216.0f - 0.5f;
      inR[static_cast<size_t>(i)] = -inL[static_cast<size_t>(i)];
    }
    const double t = static_cast<double>(b) / kBlocks;
    changes->Set(std::vector<host::ParameterPoint>{{0, 0, t}, {0, kBlock / 2, 1.0 - t}, {1, 17, (b % 5) / 4.0}});
    events->Clear();
    events->Add(host::NoteOn(3, 0, 60, 0.8f));
    events->Add(host::NoteOff(kBlock - 1, 0, 60, 0.0f));
    host::ProcessBlock block({2}, {2});
    block.SetInput(0, 0, inL.data());
    block.SetInput(0, 1, inR.data());
    block.SetOutput(0, 0, outL.data());
    block.SetOutput(0, 1, outR.data());
    block.SetNumSamples(kBlock);
    block.SetInputParameterChanges(changes->Interface());
    block.SetInputEvents(events->Interface());
    block.SetContextEnabled(true);
    if (auto s = check(p.Process(block.Data()) == VST3_kResultOk, "process"); !s) return s;
  }
  return {};
}

host::Status life() {
  auto first = host::Plugin::Load(VELMOR_BUNDLE);
  if (!first) return std::unexpected(first.error());
  host::Plugin& p = **first;
  if (auto s = p.Initialize(); !s) return s;
  if (auto s = prepare(p); !s) return s;
  if (auto s = run(p); !s) return s;

  auto saved = host::MakeRef<host::MemoryStream>();
  if (auto s = check(p.Component()->lpVtbl->getState(p.Component(), saved->Interface()) == VST3_kResultOk,
                     "getState");
      !s)
    return s;

  // The saved state goes into a second instance of the same module, which
  // then runs and ends on its own.
  auto second = host::Plugin::Load(VELMOR_BUNDLE);
  if (!second) return std::unexpected(second.error());
  host::Plugin& q = **second;
  if (auto s = q.Initialize(); !s) return s;
  auto reader = host::MakeRef<host::MemoryStream>(saved->Bytes());
  if (auto s = check(q.Component()->lpVtbl->setState(q.Component(), reader->Interface()) == VST3_kResultOk,
                     "setState");
      !s)
    return s;
  auto controllerReader = host::MakeRef<host::MemoryStream>(saved->Bytes());
  if (auto s = check(q.Controller()->lpVtbl->setComponentState(q.Controller(), controllerReader->Interface()) ==
                         VST3_kResultOk,
                     "setComponentState");
      !s)
    return s;
  if (auto s = prepare(q); !s) return s;
  if (auto s = run(q); !s) return s;
  // The destructors end both lives: processing off, inactive, terminated,
  // released, module unloaded.
  return {};
}

}  // namespace

int main() {
  if (auto s = life(); !s) {
    std::fprintf(stderr, "velmor_lifecycle: %s\n", s.error().c_str());
    return 1;
  }
  return 0;
}
