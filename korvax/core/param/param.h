// Parameters: every automatable value, held normalised (0..1) in one atomic
// 64-bit cell so the audio thread, the controller and the editor share it
// without locks; the last writer wins.
#pragma once

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "korvax/base/error.h"

namespace korvax::param {

// Error kinds.
extern const ErrorKind kInvalidNumber;          // "invalid number"
extern const ErrorKind kInvalidStepCount;       // "invalid step count"
extern const ErrorKind kInvalidCurveFactor;     // "invalid logarithmic curve factor"
extern const ErrorKind kEmptyName;              // "parameter name must not be empty"
extern const ErrorKind kMaxNotGreaterThanMin;   // "parameter max must be greater than min"
extern const ErrorKind kNoChoiceOptions;        // "choice parameter requires at least one option"
extern const ErrorKind kUnknownOption;          // "unknown option"
extern const ErrorKind kDuplicateID;            // "parameter ID already registered"

// VST3 parameter flags.
inline constexpr uint32_t kFlagCanAutomate = 1;
inline constexpr uint32_t kFlagIsList = 8;
inline constexpr uint32_t kFlagIsHidden = 16;
inline constexpr uint32_t kFlagIsProgramChange = 0x8000;

using FormatFunc = std::function<std::string(double plain)>;
using ParseFunc = std::function<Result<double>(const std::string& text)>;

// Into [0, 1]; NaN passes through.
inline double ClampUnit(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

class Parameter {
 public:
  uint32_t ID = 0;
  std::string Name;
  std::string ShortName;
  std::string Unit;
  double Min = 0;
  double Max = 1;
  double DefaultValue = 0;  // normalised
  int32_t StepCount = 0;
  uint32_t Flags = kFlagCanAutomate;
  int32_t UnitID = 0;

  // Inline: the audio thread reads and writes values for every change point.
  double GetNormalized() const { return std::bit_cast<double>(value_.load(std::memory_order_acquire)); }
  // NaN and infinities are ignored; other values are clamped to [0, 1]. A
  // plain release store: the last writer wins, no reader needs more.
  void SetNormalized(double n) {
    if (!std::isfinite(n)) return;
    StoreNormalized(ClampUnit(n));
  }
  // A value already known to lie in [0, 1].
  void StoreNormalized(double n) { value_.store(std::bit_cast<uint64_t>(n), std::memory_order_release); }
  void SetPlain(double v);
  double Normalize(double plain) const;
  double Denormalize(double n) const;
  std::string FormatValue(double n) const;
  Result<double> ParseValue(const std::string& text) const;

  double LogarithmicFactor() const { return logarithmicFactor_; }

 private:
  friend class Builder;
  std::atomic<uint64_t> value_{0};
  double logarithmicFactor_ = 0;
  double logarithmicScale_ = 0;
  FormatFunc formatFunc_;
  ParseFunc parseFunc_;
};

struct ChoiceOption {
  double Value = 0;
  std::string Name;
  std::vector<std::string> Aliases;
};

// Collects errors while configuring; they surface joined at TryBuild.
class Builder {
 public:
  static Builder New(uint32_t id, std::string name);
  static Builder Choice(uint32_t id, std::string name, std::vector<ChoiceOption> options);

  Builder& Range(double min, double max);
  Builder& Unit(std::string unit);
  Builder& Default(double plain);
  Builder& Steps(int32_t count);
  Builder& Logarithmic(double k);
  Builder& Formatter(FormatFunc format, ParseFunc parse);
  Builder& AddFlags(uint32_t flags);
  Builder& Hidden();

  // The parameter in every case, and the joined validation error if any.
  // Each call hands the parameter over: a builder builds once.
  std::pair<std::unique_ptr<Parameter>, Status> TryBuild();
  // Build ignores the validation error.
  std::unique_ptr<Parameter> Build();
  // For definitions fixed in code, where an error is a programming error:
  // throws std::runtime_error carrying the joined validation text.
  std::unique_ptr<Parameter> MustBuild();

 private:
  Builder() = default;
  std::unique_ptr<Parameter> param_;
  double rawDefault_ = 0;
  std::vector<Error> errs_;
};

// Owns its parameters for the processor's lifetime and keeps registration
// order (the host's index order and the state's record order).
class Registry {
 public:
  // Registers in order; a duplicate ID stops the call there.
  Status Add(std::vector<std::unique_ptr<Parameter>> params);
  Status Add(std::unique_ptr<Parameter> param);

  std::pair<Parameter*, bool> GetOK(uint32_t id) const;
  // Lookup for the audio thread: no lock, no allocation. It reads an index
  // that each Add publishes whole; superseded indexes are kept until the
  // registry goes, so a reader never sees one freed.
  Parameter* Find(uint32_t id) const {
    const Index* index = index_.load(std::memory_order_acquire);
    // IDs numbered from 0 without gaps, the usual case, sit at their own
    // position; inline, as every change point looks its parameter up.
    if (index != nullptr && id < index->size() && (*index)[id].first == id) return (*index)[id].second;
    return findSorted(index, id);
  }
  Parameter* Get(uint32_t id) const;
  std::pair<double, bool> GetNormalized(uint32_t id) const;
  Parameter* GetByIndex(int32_t index) const;
  int32_t Count() const;
  std::vector<Parameter*> All() const;

 private:
  using Index = std::vector<std::pair<uint32_t, Parameter*>>;  // sorted by ID
  void publishIndex();
  static Parameter* findSorted(const Index* index, uint32_t id);

  mutable std::shared_mutex mu_;
  std::unordered_map<uint32_t, std::unique_ptr<Parameter>> params_;
  std::vector<uint32_t> order_;
  std::atomic<const Index*> index_{nullptr};
  std::vector<std::unique_ptr<const Index>> indexes_;
};

}  // namespace korvax::param
