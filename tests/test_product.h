// The one-plug-in product a test bundle registers: a Morla Project product
// whose one class makes processors of type ProcessorT.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "korvax/core/plugin/processor.h"
#include "morla/product/product.h"

namespace testproduct {

template <class ProcessorT>
class OnePlugin final : public korvax::plugin::Plugin {
 public:
  OnePlugin(std::string id, std::string name, std::string category)
      : id_(std::move(id)), name_(std::move(name)), category_(std::move(category)) {}

  korvax::plugin::Info GetInfo() override {
    return {.ID = id_, .Name = name_, .Version = "1.0.0", .Vendor = "Morla Project", .Category = category_};
  }
  std::unique_ptr<korvax::plugin::Processor> CreateProcessor() override { return std::make_unique<ProcessorT>(); }

 private:
  std::string id_, name_, category_;
};

// Registers the product `name` with the one class `id`; raises a fault on error.
template <class ProcessorT>
void Register(const std::string& name, const std::string& id, const std::string& category = "Fx") {
  morla::product::Product product{
      name,
      {"Morla Project", "https://morlaproject.org", ""},
      {std::make_shared<OnePlugin<ProcessorT>>(id, name, category)},
  };
  product.MustRegister();
}

}  // namespace testproduct
