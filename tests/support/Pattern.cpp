/*
 * Turns a small regular expression language into a list of instructions and runs them over a text
 * by backtracking. The constructor has Parser build a tree of nodes, which Emitter flattens into
 * m_program between the two Saves of the whole match, with Match at the end. search, find and
 * capture all go through run, which leaves the offsets of the groups in a vector of slots. Syntax
 * outside the supported subset throws std::invalid_argument while the pattern is being made, so
 * matching works only on a program that was parsed to its end.
 */
#include "Pattern.h"

#include <cctype>
#include <memory>
#include <stdexcept>
#include <utility>

namespace testsupport {

namespace {

using Chars = std::bitset<256>;
using Instruction = Pattern::Instruction;

// Plain char may be signed; without this a byte above 127 would become a negative index into a
// set, or an argument the <cctype> functions do not accept.
unsigned char byte(char c) { return static_cast<unsigned char>(c); }

template <typename Is>
Chars charsWhere(Is is)
{
    Chars chars;
    // Only ASCII is asked about, so bytes from 128 up belong to no class and to every complement:
    // each byte of a UTF-8 "é" matches \W.
    for (int c = 0; c < 128; ++c)
        chars[c] = is(c);
    return chars;
}

// Made on first use, so that a pattern made before main() finds them made.
const Chars& digits()
{
    static const Chars chars = charsWhere([](int c) { return c >= '0' && c <= '9'; });
    return chars;
}
const Chars& spaces()
{
    static const Chars chars = charsWhere([](int c) { return std::isspace(c) != 0; });
    return chars;
}
const Chars& wordChars()
{
    static const Chars chars = charsWhere([](int c) { return std::isalnum(c) != 0 || c == '_'; });
    return chars;
}

// What the pattern says, as a tree, before it becomes a program.
struct Node {
    // Sequence and Either hold any number of parts in order; Group, Star, Plus and Optional hold
    // exactly one, and Take, Begin and End none.
    enum Kind { Take, Begin, End, Sequence, Either, Group, Star, Plus, Optional } kind;
    Chars chars;
    int group = -1; // Group: the capture's number, -1 for (?: )
    std::vector<std::unique_ptr<Node>> parts;
};

std::unique_ptr<Node> node(Node::Kind kind)
{
    auto n = std::make_unique<Node>();
    n->kind = kind;
    return n;
}

// Recursive descent, one method per level of binding: either, sequence, repeated, atom, and from a
// group back to either. All share the cursor m_at. The text is only viewed, so it must outlive the
// parser.
class Parser {
public:
    Parser(std::string_view text, bool ignoreCase)
        : m_text(text)
        , m_ignoreCase(ignoreCase)
    {
    }

    std::unique_ptr<Node> whole()
    {
        auto tree = either();
        // either() returns only at the end of the text or at a ")", and atom() consumes the ")" of
        // each group it opened, so anything left here is one too many.
        if (m_at < m_text.size())
            fail("a \")\" that closes no group");
        return tree;
    }
    int groups() const { return m_groups; }

private:
    [[noreturn]] void fail(const std::string& why) const
    {
        throw std::invalid_argument("pattern \"" + std::string(m_text) + "\" at " + std::to_string(m_at) + ": " + why);
    }
    bool atEnd() const { return m_at >= m_text.size(); }
    char peek() const { return m_text[m_at]; }

    std::unique_ptr<Node> either()
    {
        auto first = sequence();
        if (atEnd() || peek() != '|')
            return first;
        auto choice = node(Node::Either);
        choice->parts.push_back(std::move(first));
        while (!atEnd() && peek() == '|') {
            ++m_at;
            choice->parts.push_back(sequence());
        }
        return choice;
    }

    std::unique_ptr<Node> sequence()
    {
        auto seq = node(Node::Sequence);
        // Stopping at once gives an empty sequence, which matches the empty text, as in "a|" or
        // "()". The loop also guarantees atom() a character to read that is neither "|" nor ")".
        while (!atEnd() && peek() != '|' && peek() != ')')
            seq->parts.push_back(repeated());
        return seq;
    }

    std::unique_ptr<Node> repeated()
    {
        auto part = atom();
        if (atEnd())
            return part;
        Node::Kind kind;
        switch (peek()) {
        case '*': kind = Node::Star; break;
        case '+': kind = Node::Plus; break;
        case '?': kind = Node::Optional; break;
        default: return part;
        }
        if (part->kind == Node::Begin || part->kind == Node::End)
            fail("nothing to repeat");
        ++m_at;
        // The "{" is refused here after a repetition, as in "a+{"; after a plain atom, as in
        // "a{2}", it is atom() that refuses it.
        if (!atEnd() && std::string_view("*+?{").find(peek()) != std::string_view::npos)
            fail("a lazy or doubled repetition is not supported");
        auto loop = node(kind);
        loop->parts.push_back(std::move(part));
        return loop;
    }

    std::unique_ptr<Node> atom()
    {
        const char c = peek();
        ++m_at;
        switch (c) {
        case '^': return node(Node::Begin);
        case '$': return node(Node::End);
        // One byte, not one character: a two-byte UTF-8 letter needs two dots.
        case '.': return take(~(one('\n') | one('\r')));
        case '[': return take(set());
        case '\\': return take(escaped());
        case '(': {
            // The number is taken before the contents are parsed, so groups count by their opening
            // parenthesis: in "(a(b))" the outer is 1 and the inner 2.
            auto group = node(Node::Group);
            if (m_text.substr(m_at).starts_with("?:"))
                m_at += 2;
            else if (!atEnd() && peek() == '?')
                fail("only (?: ) groups are supported");
            else
                group->group = ++m_groups;
            group->parts.push_back(either());
            if (atEnd() || peek() != ')')
                fail("a group that is not closed");
            ++m_at;
            return group;
        }
        case '*':
        case '+':
        // The cursor steps back so that the message gives the place of the offending character,
        // not the one after it.
        case '?': --m_at; fail("nothing to repeat");
        case '{':
        case '}': --m_at; fail("bounded repetition is not supported");
        default: return take(one(c));
        }
    }

    // After a backslash: a class, or one character.
    Chars escaped()
    {
        if (!atEnd()) {
            switch (peek()) {
            case 'd': ++m_at; return digits();
            case 'D': ++m_at; return ~digits();
            case 's': ++m_at; return spaces();
            case 'S': ++m_at; return ~spaces();
            case 'w': ++m_at; return wordChars();
            case 'W': ++m_at; return ~wordChars();
            default: break;
            }
        }
        return one(escapedChar(false));
    }

    // The character a backslash stands before: a control character, or the
    // character itself when it is not a letter or a digit.
    char escapedChar(bool inSet)
    {
        if (atEnd())
            fail("a pattern that ends in a backslash");
        const char c = peek();
        ++m_at;
        switch (c) {
        case 't': return '\t';
        case 'n': return '\n';
        case 'r': return '\r';
        case 'b':
            // \b stands for a backspace inside a set only; elsewhere it falls through to the
            // refusal below.
            if (inSet)
                return '\b';
            break;
        default:
            if (!std::isalnum(byte(c)))
                return c;
            break;
        }
        --m_at;
        fail(std::string("the escape \\") + c + " is not supported");
    }

    // Called with the cursor just after the "[". A "]" cannot come first, even after "^"; as a
    // member there it is written "\]".
    Chars set()
    {
        const bool negated = !atEnd() && peek() == '^';
        if (negated)
            ++m_at;
        Chars chars;
        for (bool first = true;; first = false) {
            if (atEnd())
                fail("a set that is not closed");
            if (peek() == ']') {
                if (first)
                    fail("an empty set");
                break;
            }
            if (classEscapeHere()) {
                ++m_at;
                chars |= escaped();
                continue;
            }
            const unsigned low = byte(setChar());
            // A "-" makes a range only when something other than "]" follows it, so "[a-]" holds
            // "a" and "-". The length test comes first and keeps peek() from reading past the end.
            if (m_at + 1 >= m_text.size() || peek() != '-' || m_text[m_at + 1] == ']') {
                chars |= one(static_cast<char>(low));
                continue;
            }
            ++m_at;
            if (classEscapeHere())
                fail("a range that ends in a class");
            const unsigned high = byte(setChar());
            if (high < low)
                fail("a range out of order");
            // Going through one() gives each byte both cases when case is ignored: "[a-c]" then
            // holds six. The counter is wider than a byte, so a range up to 255 still ends.
            for (unsigned b = low; b <= high; ++b)
                chars |= one(static_cast<char>(b));
        }
        ++m_at;
        // Negated last, after the cases were added, so "[^a]" ignoring case shuts out "A" too.
        return negated ? ~chars : chars;
    }

    bool classEscapeHere() const
    {
        return m_at + 1 < m_text.size() && peek() == '\\'
            && std::string_view("dDsSwW").find(m_text[m_at + 1]) != std::string_view::npos;
    }

    char setChar()
    {
        const char c = peek();
        ++m_at;
        return c == '\\' ? escapedChar(true) : c;
    }

    // One character, in either case when the pattern ignores case.
    Chars one(char c) const
    {
        Chars chars;
        chars.set(byte(c));
        if (m_ignoreCase) {
            chars.set(byte(static_cast<char>(std::tolower(byte(c)))));
            chars.set(byte(static_cast<char>(std::toupper(byte(c)))));
        }
        return chars;
    }

    static std::unique_ptr<Node> take(const Chars& chars)
    {
        auto n = node(Node::Take);
        n->chars = chars;
        return n;
    }

    std::string_view m_text;
    bool m_ignoreCase;
    std::size_t m_at = 0;
    int m_groups = 0;
};

// Appends instructions and fills in forward targets once they are known. Targets are absolute
// indices into the program, and instructions are reached by index too, because emitting a part may
// reallocate the vector and leave a reference dangling.
class Emitter {
public:
    explicit Emitter(std::vector<Instruction>& program)
        : m_program(program)
    {
    }

    void emit(const Node& n)
    {
        switch (n.kind) {
        case Node::Take: add(Instruction::Take, n.chars); break;
        case Node::Begin: add(Instruction::Begin); break;
        case Node::End: add(Instruction::End); break;
        case Node::Sequence:
            for (const auto& part : n.parts)
                emit(*part);
            break;
        // "a|b" becomes 0 Split(1, 3), 1 Take a, 2 Jump 4, 3 Take b. Each branch but the last
        // jumps past the rest, to a target known only once all are emitted.
        case Node::Either: {
            std::vector<int> jumps;
            for (std::size_t i = 0; i + 1 < n.parts.size(); ++i) {
                const int split = add(Instruction::Split);
                m_program[split].x = here();
                emit(*n.parts[i]);
                jumps.push_back(add(Instruction::Jump));
                m_program[split].y = here();
            }
            emit(*n.parts.back());
            for (int jump : jumps)
                m_program[jump].x = here();
            break;
        }
        case Node::Group:
            // Group g owns slots 2g for its start and 2g + 1 for its end; a (?: ) group records
            // nothing.
            if (n.group >= 0)
                add(Instruction::Save, {}, 2 * n.group);
            emit(*n.parts.front());
            if (n.group >= 0)
                add(Instruction::Save, {}, 2 * n.group + 1);
            break;
        // "a*" becomes 0 Split(1, 3), 1 Take a, 2 Jump 0. The body is x, which run() follows
        // first, and that makes the loop greedy.
        case Node::Star: {
            const int split = add(Instruction::Split);
            m_program[split].x = here();
            emit(*n.parts.front());
            add(Instruction::Jump, {}, split);
            m_program[split].y = here();
            break;
        }
        // "a+" becomes 0 Take a, 1 Split(0, 2): the body stands before the choice, so it runs at
        // least once.
        case Node::Plus: {
            const int body = here();
            emit(*n.parts.front());
            const int split = add(Instruction::Split, {}, body);
            m_program[split].y = here();
            break;
        }
        case Node::Optional: {
            const int split = add(Instruction::Split);
            m_program[split].x = here();
            emit(*n.parts.front());
            m_program[split].y = here();
            break;
        }
        }
    }

    int add(Instruction::Kind kind, const Chars& chars = {}, int x = 0)
    {
        m_program.push_back({ kind, chars, x, 0 });
        return here() - 1;
    }

private:
    int here() const { return static_cast<int>(m_program.size()); }

    std::vector<Instruction>& m_program;
};

}

Pattern::Pattern(const char* text, Case letterCase)
    : Pattern(std::string_view(text), letterCase)
{
}

Pattern::Pattern(const std::string& text, Case letterCase)
    : Pattern(std::string_view(text), letterCase)
{
}

Pattern::Pattern(std::string_view text, Case letterCase)
    : m_text(text)
{
    Parser parser(m_text, letterCase == Case::Ignored);
    const auto tree = parser.whole();
    // Read after whole(), because groups are counted as they are parsed.
    m_groups = parser.groups();
    Emitter emitter(m_program);
    // The whole match is group 0.
    emitter.add(Instruction::Save, {}, 0);
    emitter.emit(*tree);
    emitter.add(Instruction::Save, {}, 1);
    emitter.add(Instruction::Match);
}

// Backtracking in the order the pattern prefers, which is ECMAScript's, and
// so the same leftmost match with the same groups. A try that fails at one
// instruction and place fails there from any start and with any groups, so
// each is tried once at most.
bool Pattern::run(std::string_view text, std::vector<long>& slots) const
{
    // One more than the bytes: the place after the last is where "$" and an empty match can hold.
    const std::size_t places = text.size() + 1;
    std::vector<bool> tried(m_program.size() * places);
    struct Job {
        int pc;
        std::size_t at;
        int slot = -1; // >= 0: put `old` back into this slot instead
        long old = -1;
    };
    // Last in, first out: slot changes made after a choice are undone before its other branch is
    // resumed.
    std::vector<Job> jobs;
    for (std::size_t start = 0; start < places; ++start) {
        slots.assign(2 * (m_groups + 1), -1);
        jobs.push_back({ 0, start });
        while (!jobs.empty()) {
            Job job = jobs.back();
            jobs.pop_back();
            if (job.slot >= 0) {
                slots[job.slot] = job.old;
                continue;
            }
            int pc = job.pc;
            std::size_t at = job.at;
            while (true) {
                const std::size_t seen = static_cast<std::size_t>(pc) * places + at;
                // This also ends loops whose body matched nothing: in "(a?)*" the Jump returns to
                // the same Split at the same place, and that try stops.
                if (tried[seen])
                    break;
                tried[seen] = true;
                const Instruction& in = m_program[pc];
                bool failed = false;
                switch (in.kind) {
                case Instruction::Take:
                    // The end is tested first, so text[at] is never read past it.
                    failed = at == text.size() || !in.set[byte(text[at])];
                    ++at;
                    ++pc;
                    break;
                case Instruction::Begin:
                    // Begin and End hold only at the two ends of the whole text, not around line
                    // breaks within it.
                    failed = at != 0;
                    ++pc;
                    break;
                case Instruction::End:
                    failed = at != text.size();
                    ++pc;
                    break;
                case Instruction::Jump: pc = in.x; break;
                case Instruction::Split:
                    // The second branch waits as a job while the first is followed, so the
                    // preferred one is tried out fully before it.
                    jobs.push_back({ in.y, at });
                    pc = in.x;
                    break;
                case Instruction::Save:
                    // With "(a)b|ac" on "ac", group 1 is set before "b" fails; these jobs put its
                    // slots back to -1, so the second branch matches with the group unset.
                    jobs.push_back({ 0, 0, in.x, slots[in.x] });
                    slots[in.x] = static_cast<long>(at);
                    ++pc;
                    break;
                case Instruction::Match: return true;
                }
                if (failed)
                    break;
            }
        }
    }
    return false;
}

bool Pattern::search(std::string_view text) const
{
    std::vector<long> slots;
    return run(text, slots);
}

std::optional<std::vector<std::string>> Pattern::find(std::string_view text) const
{
    std::vector<long> slots;
    if (!run(text, slots))
        return std::nullopt;
    std::vector<std::string> groups;
    for (int g = 0; g <= m_groups; ++g) {
        const long from = slots[2 * g];
        const long to = slots[2 * g + 1];
        // A group that took no part in the match still has -1 and comes back empty, just like one
        // that matched the empty text.
        groups.emplace_back(from >= 0 && to >= from ? std::string(text.substr(from, to - from)) : std::string());
    }
    return groups;
}

std::string Pattern::capture(std::string_view text) const
{
    auto groups = find(text);
    if (!groups)
        return {};
    // "id=(\d+)" on "id=42" gives "42"; without the parentheses it gives "id=42". No match gives
    // an empty string, so a caller that must tell that from an empty capture needs find().
    return groups->size() > 1 ? (*groups)[1] : (*groups)[0];
}

}
