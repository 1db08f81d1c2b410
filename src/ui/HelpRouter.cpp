/*
 * Turns help requests into pages of the help folder and prepares page text. A request's help file
 * name gives the edition and window, and its topic name or numeric context gives a page. Page text
 * loses the passages marked for the other edition and gets the edition's names filled in. The
 * functions share no state: a caller resolves the file, then the topic, then expands the loaded
 * page.
 */
#include "ui/HelpRouter.h"

#include <algorithm>
#include <cctype>

#include "platform/WindowsNames.h"

namespace brx::ui {
namespace {

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a `to` that contains `from` is not replaced
    // again: "a" to "aa" on "a" gives "aa".
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Removes every "<!--tag-->...<!--/tag-->" passage, or only its markers when keep is set.
void FilterEditionBlocks(std::string& text, const std::string& tag, bool keep) {
    const std::string open = "<!--" + tag + "-->";
    const std::string close = "<!--/" + tag + "-->";
    // Each search starts again at `at`, because the erase removed what stood there. An opening
    // marker with no closing one loses only the marker, and the text behind it stays.
    for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
        const auto end = text.find(close, at + open.size());
        if (end == std::string::npos) {
            text.erase(at, open.size());
            continue;
        }
        if (keep) {
            text.erase(end, close.size());
            text.erase(at, open.size());
        } else {
            text.erase(at, end + close.size() - at);
        }
    }
}

}  // namespace

std::optional<HelpPage> ResolveHelpFile(const std::string& helpFile) {
    std::string file = helpFile;
    std::string window;
    // Everything after '>' names the window: "X\Brellix2K.hlp>Tutorial" gives window "tutorial"
    // and file "X\Brellix2K.hlp".
    if (const auto gt = file.find('>'); gt != std::string::npos) {
        window = platform::lowerCase(file.substr(gt + 1));
        file.erase(gt);
    }
    // Only the name part counts, compared in lower case, so the folder in front of it never
    // matters.
    const std::string name = platform::lowerCase(platform::fileNamePart(file));
    HelpPage page;
    if (name == "brellix2k.hlp")
        page.edition = HelpEdition::Win2000;
    else if (name == "brellixnt.hlp")
        page.edition = HelpEdition::NT;
    else
        return std::nullopt;
    page.page = "index.html";
    page.tutorialWindow = window == "tutorial";
    return page;
}

std::optional<std::string> PageForTopic(const std::string& topic) {
    if (topic.empty()) return "index.html";
    const std::string lower = platform::lowerCase(topic);
    // The name must start with "topic" and carry something after it. "Topic" alone and "Help1"
    // both give nullopt.
    if (lower.rfind("topic", 0) != 0 || lower.size() == 5) return std::nullopt;
    const std::string number = lower.substr(5);
    if (!std::all_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    // stoi drops leading zeros, so "Topic007" gives "topic7.html".
    return "topic" + std::to_string(std::stoi(number)) + ".html";
}

std::optional<std::string> TopicForContext(int context) {
    switch (context) {
        case 1:
            return "Topic1";  // main window
        case 2:
            return "Topic3";  // DorAdur tab
        case 3:
            return "Topic2";  // Dazur Edozi tab
        case 14:
            return "Topic4";  // Boot Disk tab
        case 6:
            return "Topic8";  // preferences
        case 45:
            return "Topic7";  // Backup Manager
        case 810:
        case 820:
        case 830:
        case 840:
            return "Topic9";  // default-directory menu
        default:
            return std::nullopt;
    }
}

std::string ExpandHelpText(const std::string& html, HelpEdition edition) {
    const bool nt = edition == HelpEdition::NT;
    std::string text = html;
    // Win2000 keeps the "2000" passages without their markers and drops the "nt" ones; NT does the
    // reverse.
    FilterEditionBlocks(text, "2000", !nt);
    FilterEditionBlocks(text, "nt", nt);
    ReplaceAll(text, "{{PRODUCT}}", nt ? "Brellix NT" : "Brellix 2000");
    ReplaceAll(text, "{{WIN}}", nt ? "Windows NT" : "Windows 2000");
    ReplaceAll(text, "{{WINDIR}}", "C:\\WINNT");
    return text;
}

}  // namespace brx::ui
