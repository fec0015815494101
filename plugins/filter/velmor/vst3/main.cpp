// The library's start-up registration: the Velmor product and its one class.
#include <memory>

#include "korvax/plugin/startup.h"
#include "morla/product/product.h"
#include "plugins/filter/velmor/product.h"

namespace {

void registerVelmor() {
  morla::product::Product product{
      "Velmor",
      {"Morla Project", "https://morlaproject.org", ""},
      {std::make_shared<velmor::velmorPlugin>()},
  };
  product.MustRegister();
}

[[maybe_unused]] const bool registered = korvax::plugin::RunStartup(&registerVelmor);

}  // namespace
