#pragma once
// The sample pictures: each drawn by code into an SVG, with its catalogue
// facts.

#include <functional>
#include <string>
#include <vector>

namespace samples {

struct Design {
  std::string key;
  std::string name;
  std::vector<std::string> categories;
  int ageDays = 0;         // the picture's date: this many days before the build day
  int dailyAgo = -1;       // picture of the day this many days before the build day; -1: not daily
  bool bonus = false;
  bool fullscreen = false;
  bool embedded = false;   // shipped inside the app
  long popularity = 0;
  double outlineWidth = 0; // world units; 0: the kit's default
  std::function<std::string()> draw;
};

std::vector<Design> AllDesigns();

}  // namespace samples
