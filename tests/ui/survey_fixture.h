#pragma once
// A small two-layer survey for window tests: a 1 km/s layer 5 m thick over
// a 3 km/s half-space (metres and milliseconds). Two parallel lines
// (y = 0 and y = 2) with a shot at each end and geophones every 2 m from
// x = 2 to 28. Times are exact for that model:
//   direct wave     t = x / 1
//   refracted wave  t = x / 3 + 2 * 5 * cos(ic) / 1, sin(ic) = 1/3,
//                   so the intercept is 10 * sqrt(8) / 3 = 9.4281 ms;
// the first arrival is the direct wave up to the crossover at 14.14 m.

#include <QString>
#include <QTextStream>
#include <cmath>

namespace stratovel::testing {

inline QString TwoLayerSurveyText() {
  const double v1 = 1.0, v2 = 3.0, thickness = 5.0;
  const double intercept = 2.0 * thickness * std::sqrt(1.0 - (v1 / v2) * (v1 / v2)) / v1;
  QString text;
  QTextStream out(&text);
  for (double y : {0.0, 2.0}) {
    for (double shotX : {0.0, 30.0}) {
      out << shotX << ' ' << y << " 0 0\n";
      for (int x = 2; x <= 28; x += 2) {
        const double offset = std::abs(x - shotX);
        const double direct = offset / v1;
        const double refracted = offset / v2 + intercept;
        const bool isDirect = direct <= refracted;
        out << x << ' ' << y << ' ' << QString::number(isDirect ? direct : refracted, 'f', 4) << ' '
            << (isDirect ? 1 : 2) << '\n';
      }
    }
  }
  return text;
}

}  // namespace stratovel::testing
