// sample-pictures: draws the sample picture set as SVG files and writes the
// manifest that `picture-kit content` builds a content folder from.

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/sample-pictures/designs.h"

namespace {

// Days since 1970-01-01 of a civil date, and back.
long DaysFromCivil(int y, int m, int d) {
  // Years run from March here, so a leap day is the last day of its year and shifts no month after
  // it. January and February count to the year before: 2024-02-29 is worked out with y = 2023.
  y -= m <= 2;
  // An era is 400 years, or 146097 days. The -399 makes the division round down for negative
  // years, as integer division alone rounds towards zero.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  // Day of the March-based year, from 0: 1 March gives 2 / 5 + 0 = 0, and 1 April gives 155 / 5 +
  // 0 = 31.
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}
void CivilFromDays(long z, int& y, int& m, int& d) {
  // Undoes DaysFromCivil step by step, with the same shift to a March-based calendar; both must
  // keep the same offset.
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  // Takes out the leap days before dividing by 365, so the last day of a leap year does not spill
  // into the next year.
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  // January and February get back the year that the March-based count took from them.
  y = int(yoe + era * 400 + (m <= 2));
}

void Usage() {
  std::fputs("usage: sample-pictures --out DIR [--today YYYY-MM-DD] [--localization FILE] [--news FILE]\n"
             "  draws the sample pictures into DIR and writes DIR/manifest.json\n",
             stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::string out, today, localization, news;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument and moves i past it, so the loop does not read it as an option. With
    // none left it gives an empty string, so a trailing --out ends in the usage text.
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--out") out = value();
    else if (a == "--today") today = value();
    else if (a == "--localization") localization = value();
    else if (a == "--news") news = value();
    else if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    } else {
      std::fprintf(stderr, "sample-pictures: unknown argument %s\n", a.c_str());
      Usage();
      return 2;
    }
  }
  if (out.empty()) {
    Usage();
    return 2;
  }
  long day;
  if (today.empty()) {
    // Without --today the build day is the local calendar day, not the UTC one.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    day = DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  } else {
    int y, m, d;
    if (std::sscanf(today.c_str(), "%d-%d-%d", &y, &m, &d) != 3) {
      std::fprintf(stderr, "sample-pictures: bad date %s\n", today.c_str());
      return 2;
    }
    day = DaysFromCivil(y, m, d);
  }

  std::filesystem::create_directories(out);
  nlohmann::ordered_json manifest;
  manifest["pictures"] = nlohmann::ordered_json::array();
  for (const samples::Design& design : samples::AllDesigns()) {
    const std::string svg = design.draw();
    const std::filesystem::path path = std::filesystem::path(out) / (design.key + ".svg");
    std::ofstream(path, std::ios::binary) << svg;
    nlohmann::ordered_json p;
    p["key"] = design.key;
    p["svg"] = path.filename().string();
    p["name"] = design.name;
    p["categories"] = design.categories;
    // Noon UTC of the picture's day, in milliseconds.
    p["date"] = (long long)(day - design.ageDays) * 86400000LL + 12 * 3600000LL;
    // 0 is a real value, the build day itself, so only negative values leave the key out.
    if (design.dailyAgo >= 0) {
      int y, m, d;
      CivilFromDays(day - design.dailyAgo, y, m, d);
      char buf[16];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
      p["daily"] = buf;
    }
    p["bonus"] = design.bonus;
    p["fullscreen"] = design.fullscreen;
    p["embedded"] = design.embedded;
    p["popularity"] = design.popularity;
    if (design.outlineWidth > 0) p["outline_width"] = design.outlineWidth;
    manifest["pictures"].push_back(p);
    std::printf("%s: %zu bytes\n", path.string().c_str(), svg.size());
  }
  if (!localization.empty()) manifest["localization"] = std::filesystem::absolute(localization).string();
  if (!news.empty()) manifest["news"] = std::filesystem::absolute(news).string();
  manifest["versions"] = {{"images", 1}, {"localization", 1}};
  std::ofstream(std::filesystem::path(out) / "manifest.json") << manifest.dump(2) << "\n";
  return 0;
}
