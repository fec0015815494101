#include "render/transform.h"

namespace render {
namespace {

TransAffine fromParallelogram(const std::array<double, 6>& p) {
  return TransAffine{p[2] - p[0], p[3] - p[1], p[4] - p[0], p[5] - p[1], p[0], p[1]};
}

}  // namespace

TransAffine& TransAffine::ParlToParl(const std::array<double, 6>& src, const std::array<double, 6>& dst) {
  *this = fromParallelogram(src);
  Invert();
  return Multiply(fromParallelogram(dst));
}

TransAffine& TransAffine::Multiply(const TransAffine& m) {
  const double t0 = SX * m.SX + SHY * m.SHX;
  const double t2 = SHX * m.SX + SY * m.SHX;
  const double t4 = TX * m.SX + TY * m.SHX + m.TX;
  SHY = SX * m.SHY + SHY * m.SY;
  SY = SHX * m.SHY + SY * m.SY;
  TY = TX * m.SHY + TY * m.SY + m.TY;
  SX = t0;
  SHX = t2;
  TX = t4;
  return *this;
}

TransAffine& TransAffine::Invert() {
  const double d = 1.0 / (SX * SY - SHY * SHX);
  const double t0 = SY * d;
  SY = SX * d;
  SHY = -SHY * d;
  SHX = -SHX * d;
  SX = t0;
  const double t4 = -TX * SX - TY * SHX;
  TY = -TX * SHY - TY * SY;
  TX = t4;
  return *this;
}

void TransAffine::Transform(double& x, double& y) const {
  const double tx = x;
  x = SX * tx + SHX * y + TX;
  y = SHY * tx + SY * y + TY;
}

TransAffine NewTransAffineParlToParl(const std::array<double, 6>& src, const std::array<double, 6>& dst) {
  TransAffine m;
  m.ParlToParl(src, dst);
  return m;
}

}  // namespace render
