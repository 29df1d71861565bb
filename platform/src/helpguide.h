// The guide's sections, shared by the topic list and the viewer.
#pragma once

#include "platform/help.h"

#include <string>
#include <vector>

/// One heading with the text under it up to the next heading, in lower case (for the search).
struct HelpSection
{
    HelpTopic topic;
    std::string text;
    bool primary = false; // the first heading of its name: the one the name opens
};

/// Every section of the guide in contents order (read again when the directory changed).
const std::vector<HelpSection>& HelpSections();

/// The section a topic name opens; null when none.
const HelpSection* HelpFindSection(std::string_view name);
