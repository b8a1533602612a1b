#pragma once
// Splits the arguments into flags, options with a value and positional
// arguments. It knows no option names: "--name value" is an option,
// "--name" followed by another "--..." or by nothing is a flag.

#include <string>
#include <unordered_map>
#include <vector>

class CommandLine {
public:
    // argv[0] (the program path) is skipped.
    CommandLine(int argc, const char* const* argv);

    bool hasFlag(const std::string& name) const;
    bool hasOption(const std::string& name) const;
    std::string getOption(const std::string& name, const std::string& defaultValue) const;
    const std::vector<std::string>& getArguments() const;
    // An option's value and the words that follow it up to the next "--...",
    // for an option of several values ("--cut FROM TO"); empty without it.
    std::vector<std::string> getOptionWords(const std::string& name) const;

private:
    std::vector<std::string> m_flags;
    std::unordered_map<std::string, std::string> m_options;
    std::vector<std::string> m_arguments;
    std::unordered_map<std::string, std::vector<std::string>> m_optionWords;
};
