// The setup and service passwords: checked against salted slow hashes ("$y$" yescrypt) held in
// `[Security] SetupPassword` and `[Security] ServicePassword` of "JQVidu.ini". The program never
// stores, logs or shows a password; without a key it checks against the hash of the default.
// Any thread; each check reads the settings file afresh.
#pragma once

#include <string_view>

// True when the typed text is the password, compared exactly; callers that take any letter case
// upper-case the text first. A stored value that is no valid hash accepts nothing.
bool CheckSetupPassword(std::string_view typed);
bool CheckServicePassword(std::string_view typed);

// The check of one stored hash (also the one the two above make).
bool CheckPasswordHash(std::string_view typed, std::string_view hash);
