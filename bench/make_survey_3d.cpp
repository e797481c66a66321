// Writes a synthetic 3D survey (synthetic_3d_survey.h) as a travel-time file,
// for timing the whole batch run on it.
//
// Usage: make_survey_3d SITE SHOT_SPACING GEO_SPACING MAX_OFFSET FILE
//   metres; MAX_OFFSET 0 records every shot at every geophone.
// Example: make_survey_3d 400 40 10 120 /tmp/site400.txt

#include <cstdio>
#include <string>

#include "synthetic_3d_survey.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: make_survey_3d SITE SHOT_SPACING GEO_SPACING MAX_OFFSET FILE\n");
    return 2;
  }
  const stratovel::bench::Survey3dSpec spec = stratovel::bench::Survey3dSpecOf(argv);
  const std::string text = stratovel::bench::Survey3dText(spec);
  std::FILE* file = std::fopen(argv[5], "w");
  if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size() ||
      std::fclose(file) != 0) {
    std::fprintf(stderr, "make_survey_3d: cannot write %s\n", argv[5]);
    return 1;
  }
  return 0;
}
