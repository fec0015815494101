#include "morla/product/product.h"

#include <stdexcept>

namespace morla::product {

korvax::Status Product::Register() const {
  if (Classes.empty()) return std::nullopt;
  if (Factory != korvax::plugin::FactoryInfo{}) korvax::plugin::setGlobalFactoryInfo(Factory);
  if (korvax::Status err = korvax::plugin::RegisterClasses(Classes)) return korvax::Error::Wrap(Name, *err);
  return std::nullopt;
}

void Product::MustRegister() const {
  if (korvax::Status err = Register()) throw std::runtime_error(err->Text());
}

}  // namespace morla::product
