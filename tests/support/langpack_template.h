// The translation template the build generates, as the tests read it.
#pragma once

#include <set>
#include <string>

namespace testing_support {

// Where the build wrote it, in the platform's own form.
std::string LangpackTemplatePath();

// Its English texts, unescaped as the language pack reads them; empty when
// the file is missing or unreadable (problem then says why).
const std::set<std::string>& LangpackTemplateTexts(std::string* problem = nullptr);

}  // namespace testing_support
