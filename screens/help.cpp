// Not built yet: placeholder bodies so the program links.

#include "screens/help.h"

void HelpScreen() {}

void RedefineKeys() {}

uint8_t AskForKey(std::string_view) { return 0; }

