/*
 * Sorts argv into flags, valued options and positional words in one left-to-right pass. A word
 * after an option's value also goes into that option's word list, until the next dashed word. The
 * getters only read what this pass filled.
 */
#include "CommandLine.h"

#include <algorithm>

namespace {

bool startsWithDashes(const char* arg) {
    // A single dash ("-x") counts as a plain word, not an option.
    return arg[0] == '-' && arg[1] == '-';
}

}  // namespace

CommandLine::CommandLine(int argc, const char* const* argv) {
    std::vector<std::string>* words = nullptr;  // of the last option
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!startsWithDashes(arg)) {
            // A word after an option's value lands both here and in that option's word list. For
            // example, "--cut 1 2" gives cut the words {1, 2} and adds 2 to the arguments.
            m_arguments.emplace_back(arg);
            if (words != nullptr) {
                words->emplace_back(arg);
            }
            continue;
        }
        std::string name(arg + 2);
        words = nullptr;
        if (i + 1 < argc && !startsWithDashes(argv[i + 1])) {
            // A repeated option keeps its last value and starts its word list afresh.
            m_options[name] = argv[i + 1];
            words = &m_optionWords[name];
            *words = {argv[i + 1]};
            ++i;
        } else {
            m_flags.push_back(std::move(name));
        }
    }
}

bool CommandLine::hasFlag(const std::string& name) const {
    return std::find(m_flags.begin(), m_flags.end(), name) != m_flags.end();
}

bool CommandLine::hasOption(const std::string& name) const {
    return m_options.find(name) != m_options.end();
}

std::string CommandLine::getOption(const std::string& name, const std::string& defaultValue) const {
    const auto it = m_options.find(name);
    return it != m_options.end() ? it->second : defaultValue;
}

const std::vector<std::string>& CommandLine::getArguments() const {
    return m_arguments;
}

std::vector<std::string> CommandLine::getOptionWords(const std::string& name) const {
    const auto it = m_optionWords.find(name);
    return it != m_optionWords.end() ? it->second : std::vector<std::string>();
}
