#pragma once
// The sections of a project file (project_file.h) as its readers see them:
// a section runs from its "[name]" line to the next one, and every error in
// it names the file, the line and the section.

#include <functional>
#include <string>

namespace stratovel {

struct ProjectSection {
  std::string Name;
  long Line = 0;     // the line of "[name]" in the file, from 1
  std::string Text;  // the lines after it, each ending in LF
};

// Throws InputOutputError: Invalid project file "<path>", line <line>,
// section [<section>]: <problem> (no section part when section is empty).
[[noreturn]] void FailProjectLine(const std::string& path, long line, const std::string& section,
                                  const std::string& problem);

// The section of that name, or nullptr.
using ProjectSectionLookup = std::function<const ProjectSection*(const std::string& name)>;

}  // namespace stratovel
