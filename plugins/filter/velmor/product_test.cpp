#include "plugins/filter/velmor/product.h"

#include <gtest/gtest.h>

#include "plugins/filter/velmor/processor.h"

namespace velmor {
namespace {

TEST(VelmorPluginTest, Info) {
  const korvax::plugin::Info info = velmorPlugin().GetInfo();
  EXPECT_EQ(info.ID, "com.morlaproject.velmor");
  EXPECT_EQ(info.Name, "Velmor");
  EXPECT_EQ(info.Version, "1.0.0");
  EXPECT_EQ(info.Vendor, "Morla Project");
  EXPECT_EQ(info.Category, "Fx|Filter");
}

TEST(VelmorPluginTest, EveryProcessorHasItsOwnRegistryAndTheEffectsCapabilities) {
  velmorPlugin plugin;
  const std::unique_ptr<korvax::plugin::Processor> a = plugin.CreateProcessor();
  const std::unique_ptr<korvax::plugin::Processor> b = plugin.CreateProcessor();
  ASSERT_NE(a->GetParameters(), b->GetParameters());
  a->GetParameters()->Get(kOrderID)->SetNormalized(1);
  EXPECT_EQ(b->GetParameters()->Get(kOrderID)->GetNormalized(), 0.5);

  EXPECT_NE(dynamic_cast<korvax::plugin::AutomationParameterProcessor*>(a.get()), nullptr);
  EXPECT_NE(dynamic_cast<korvax::plugin::ControllerParameterProcessor*>(a.get()), nullptr);
  EXPECT_NE(dynamic_cast<korvax::plugin::MIDIControllerMapper*>(a.get()), nullptr);
}

}  // namespace
}  // namespace velmor
