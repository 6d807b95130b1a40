// The screen-saver daemon's settings tool shows our settings as
// resources/harbor-lights.xml describes them. The description must hold each
// setting of the table that has a settings-tool element, as that element,
// with the options the table gives it and the default the program has, and
// nothing else.
#include "shell/setting_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace hl {
namespace {

std::string ReadDescription() {
  std::ifstream file(std::string(HL_SOURCE_DIR) + "/resources/harbor-lights.xml");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

struct Element {
  std::string tag;
  std::map<std::string, std::string> attributes;
  std::string Attribute(const std::string& name) const {
    const auto found = attributes.find(name);
    return found == attributes.end() ? "" : found->second;
  }
  bool Has(const std::string& name) const { return attributes.count(name) != 0; }
};

// The elements that stand for settings: all but the document's own and the
// tool's layout.
std::vector<Element> SettingElements(const std::string& xml) {
  static const std::regex element(R"(<([A-Za-z_][-A-Za-z_]*)\b([^>]*?)/?>)");
  static const std::regex attribute(R"re(([-A-Za-z_]+)="([^"]*)")re");
  static const std::set<std::string> notSettings = {"screensaver", "command", "_description", "hgroup", "vgroup"};
  std::vector<Element> elements;
  for (auto e = std::sregex_iterator(xml.begin(), xml.end(), element); e != std::sregex_iterator(); ++e) {
    Element found;
    found.tag = (*e)[1];
    if (notSettings.count(found.tag)) continue;
    const std::string attributes = (*e)[2];
    for (auto a = std::sregex_iterator(attributes.begin(), attributes.end(), attribute); a != std::sregex_iterator();
         ++a) {
      found.attributes[(*a)[1]] = (*a)[2];
    }
    elements.push_back(found);
  }
  return elements;
}

const char* TagOf(ToolElement kind) {
  switch (kind) {
    case ToolElement::Boolean:
      return "boolean";
    case ToolElement::Number:
      return "number";
    case ToolElement::File:
      return "file";
    case ToolElement::Absent:
      break;
  }
  return "(none)";
}

std::string OrNone(const char* text) { return text ? text : "(none)"; }

// One line for each way the description and the table part.
std::vector<std::string> Disagreements(const std::string& xml) {
  std::vector<std::string> lines;
  std::set<std::string> described;
  for (const Element& e : SettingElements(xml)) {
    const std::string id = e.Attribute("id");
    const auto record = std::find_if(std::begin(kSettings), std::end(kSettings),
                                     [&](const SettingRecord& s) { return s.toolId && id == s.toolId; });
    if (record == std::end(kSettings)) {
      lines.push_back("<" + e.tag + " id=\"" + id + "\">: no setting of the table");
      continue;
    }
    if (!described.insert(id).second) lines.push_back(id + ": described twice");
    if (e.tag != TagOf(record->toolElement)) {
      lines.push_back(id + ": a <" + e.tag + ">, the table has a <" + TagOf(record->toolElement) + ">");
      continue;
    }
    if (record->toolElement == ToolElement::Boolean) {
      if (!e.Has("arg-set") && !e.Has("arg-unset")) lines.push_back(id + ": passes no option");
      if (e.Has("arg-set") && e.Attribute("arg-set") != OrNone(record->option[0])) {
        lines.push_back(id + ": arg-set " + e.Attribute("arg-set") + ", the table's option is " +
                        OrNone(record->option[0]));
      }
      if (e.Has("arg-unset") && e.Attribute("arg-unset") != OrNone(record->negation[0])) {
        lines.push_back(id + ": arg-unset " + e.Attribute("arg-unset") + ", the table's negation is " +
                        OrNone(record->negation[0]));
      }
      // The tool ticks a box at first only when it has no arg-set: its
      // default is then what the program does without an option.
      const bool ticked = !e.Has("arg-set");
      if (ticked != (record->defaultDword != 0)) {
        lines.push_back(id + ": shown " + (ticked ? "ticked" : "unticked") +
                        " by default, but the program's default is " + (record->defaultDword != 0 ? "on" : "off"));
      }
      continue;
    }
    const std::string arg = OrNone(record->option[0]) + " %";
    if (e.Attribute("arg") != arg) lines.push_back(id + ": arg " + e.Attribute("arg") + ", the table's is " + arg);
    const std::string expected =
        record->type == SettingType::Dword ? std::to_string(record->defaultDword) : record->defaultString;
    if (e.Attribute("default") != expected) {
      lines.push_back(id + ": default '" + e.Attribute("default") + "', but the program's is '" + expected + "'");
    }
  }
  for (const SettingRecord& s : kSettings) {
    if (s.toolElement != ToolElement::Absent && !described.count(s.toolId))
      lines.push_back(std::string(s.toolId) + ": missing");
  }
  return lines;
}

TEST(SettingTable, TheDaemonsDescriptionHoldsTheTablesSettingsAndNoOthers) {
  const std::string xml = ReadDescription();
  ASSERT_FALSE(xml.empty());
  ASSERT_EQ(SettingElements(xml).size(), 4u) << "the elements are not being read";
  EXPECT_EQ(Disagreements(xml), std::vector<std::string>{});
}

// Each change below to the real description is one the comparison must see.
TEST(SettingTable, EachWayTheDescriptionCanPartFromTheTableIsFound) {
  const std::string xml = ReadDescription();
  const struct {
    const char* from;
    const char* to;
    std::vector<std::string> found;  // none: it agrees
  } cases[] = {
      {R"(default="10000")", R"(default="20000")", {"delay: default '20000', but the program's is '10000'"}},
      {R"(arg="--pictures %")", R"(arg="--picture %")", {"pictures: arg --picture %, the table's is --pictures %"}},
      {R"(arg="-delay %")", R"(arg="-delay")", {"delay: arg -delay, the table's is -delay %"}},
      {R"(<file id="pictures")", R"(<string id="pictures")", {"pictures: a <string>, the table has a <file>"}},
      {R"(id="showfps")", R"(id="wander")", {"<boolean id=\"wander\">: no setting of the table", "showfps: missing"}},
      {R"(<boolean id="showfps" _label="Show frame rate" arg-set="-fps"/>)", "", {"showfps: missing"}},
      {R"(arg-set="-fps")",
       R"(arg-unset="-no-fps")",
       {"showfps: arg-unset -no-fps, the table's negation is (none)",
        "showfps: shown ticked by default, but the program's default is off"}},
      {R"(arg-unset="--no-mirrors")",
       R"(arg-unset="--no-mirror")",
       {"mirrors: arg-unset --no-mirror, the table's negation is --no-mirrors"}},
      {"<file ", R"(<file id="pictures" _label="Again" arg="--pictures %"/> <file )", {"pictures: described twice"}},
      // With an arg-set the tool shows the box unticked at first, and then
      // passes --no-mirrors to a program whose default is mirrors on.
      {R"(arg-unset="--no-mirrors")",
       R"(arg-set="--mirrors" arg-unset="--no-mirrors")",
       {"mirrors: shown unticked by default, but the program's default is on"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    std::string changed = xml;
    const size_t at = changed.find(c.from);
    ASSERT_NE(at, std::string::npos);
    changed.replace(at, std::string(c.from).size(), c.to);
    std::vector<std::string> expected = c.found;
    std::vector<std::string> found = Disagreements(changed);
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
  }
}

}  // namespace
}  // namespace hl
