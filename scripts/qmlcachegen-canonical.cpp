// Runs Qt's qmlcachegen (ZM_REAL_QMLCACHEGEN, set when CMake compiles this
// file at configure time) with the given arguments, then rewrites the C++ it
// wrote (the file after -o) into one canonical form: qmlcachegen declares the
// registers of each compiled binding in an order that follows heap
// addresses, so the same QML gives another text in every run and every
// checkout, and the compiler cache misses on it. Each run of consecutive
// register declarations ("QVariant r2_2;") is sorted; they have no
// initializers, so their order means nothing.
//
// A compiled program rather than a script: the build runs it once per QML
// file, and an interpreter's start-up cost many times what qmlcachegen
// itself takes for a file compiled to byte code only.
//
// Exits with qmlcachegen's status (128 + the signal when it was killed); the
// output is rewritten only when qmlcachegen succeeded. Exits with 1 when the
// output cannot be read or written, or qmlcachegen cannot be started.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool isWordChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isPointerOrSpace(char c) { return c == ' ' || c == '*' || c == '&'; }

// Returns whether `line` declares one register: a type, then spaces, `*`
// or `&`, then `r<digits>` or `r<digits>_<digits>`, then `;`.
bool isRegisterDeclaration(std::string_view line)
{
    if (line.size() < 5 || line.back() != ';') {
        return false;
    }
    size_t end = line.size() - 1;
    size_t pos = end;
    while (pos > 0 && isDigit(line[pos - 1])) {
        --pos;
    }
    if (pos == end || pos == 0) {
        return false;
    }
    if (line[pos - 1] == '_') {
        size_t digitsEnd = pos - 1;
        pos = digitsEnd;
        while (pos > 0 && isDigit(line[pos - 1])) {
            --pos;
        }
        if (pos == digitsEnd || pos == 0) {
            return false;
        }
    }
    if (line[pos - 1] != 'r') {
        return false;
    }
    std::string_view type = line.substr(0, pos - 1);
    if (type.size() < 2) {
        return false;
    }
    char first = type.front();
    if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z') || first == '_')) {
        return false;
    }
    size_t typeEnd = type.size();
    while (typeEnd > 1 && isPointerOrSpace(type[typeEnd - 1])) {
        --typeEnd;
    }
    if (typeEnd == type.size()) {
        return false;
    }
    for (size_t i = 1; i < typeEnd; ++i) {
        char c = type[i];
        if (!isWordChar(c) && c != ':' && c != '<' && c != '>' && c != ',' && c != ' ') {
            return false;
        }
    }
    return true;
}

// Returns `text` with "\r\n" and lone "\r" read as "\n".
std::string universalNewlines(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Returns `text` with each run of consecutive register declarations sorted.
std::string canonical(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    std::vector<std::string_view> run;
    auto flush = [&] {
        std::sort(run.begin(), run.end());
        for (std::string_view line : run) {
            out.append(line);
            out.push_back('\n');
        }
        run.clear();
    };
    std::string_view rest = text;
    while (true) {
        size_t newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        bool last = newline == std::string_view::npos;
        if (isRegisterDeclaration(line)) {
            run.push_back(line);
        } else {
            flush();
            out.append(line);
            if (!last) {
                out.push_back('\n');
            }
        }
        if (last) {
            break;
        }
        rest.remove_prefix(newline + 1);
    }
    if (!run.empty()) {
        // The text ended in a declaration run: no newline after its last line.
        flush();
        out.pop_back();
    }
    return out;
}

// Returns qmlcachegen's exit status for `args`.
int runQmlcachegen(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    std::string real = ZM_REAL_QMLCACHEGEN;
    argv.push_back(real.data());
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child < 0) {
        std::perror("qmlcachegen-canonical: fork");
        return 1;
    }
    if (child == 0) {
        execv(real.c_str(), argv.data());
        std::perror("qmlcachegen-canonical: " ZM_REAL_QMLCACHEGEN);
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {}
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    int status = runQmlcachegen(args);
    auto output = std::find(args.begin(), args.end(), "-o");
    if (status != 0 || output == args.end() || output + 1 == args.end()) {
        return status;
    }
    const std::string& path = *(output + 1);
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "qmlcachegen-canonical: cannot read %s\n", path.c_str());
            return 1;
        }
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (text.find('\r') != std::string::npos) {
        text = universalNewlines(text);
    }
    std::string fixed = canonical(text);
    if (fixed == text) {
        return 0;
    }
    std::string tmp = path + ".canonical";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << fixed;
        if (!out.flush()) {
            std::fprintf(stderr, "qmlcachegen-canonical: cannot write %s\n", tmp.c_str());
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::perror("qmlcachegen-canonical: rename");
        return 1;
    }
    return 0;
}
