// The kitty keyboard protocol's flag 1 ("disambiguate escape codes"), under
// which Esc is a sequence of its own and needs no quiet time: what the
// terminal is asked, what it answered, and when the flag is pushed and popped.
#pragma once

#include <cstdint>
#include <string_view>

namespace console {

// The life of the flag on one terminal:
//  - ask_with_first_frame() where the terminal is the input and the
//    output and the option allows it; asked() once the first frame's
//    buffer, the query and a device attributes request behind it (which
//    every terminal answers) ahead of the frame, is out;
//  - the key decoder notes the answers (flags_answered(),
//    attributes_answered()); only answers that end after the query went
//    out count, and the terminal has the protocol when its flags come
//    before the attributes answer;
//  - push_due() from then on, whenever the reader holds the terminal: the
//    host writes PUSH, and calls pushed(true) once it is wholly out;
//  - every hand-back writes pop() ahead of its other bytes, and calls
//    pushed(false).
// A way out taken while the attributes answer is still due waits for it
// (answer_wait_ms()) and takes it, so that no answer is left for the shell
// to read as typed.
class KeyProtocol {
public:
    static constexpr std::string_view QUERY = "\x1b[?u\x1b[c";
    static constexpr std::string_view PUSH = "\x1b[>1u";
    static constexpr std::string_view POP = "\x1b[<u";
    // How long after the query a way out still waits for the attributes
    // answer: a link that slow is rare, and a terminal that answers
    // nothing costs the wait only to a reader left that soon.
    static constexpr int ANSWER_WAIT_MS = 500;

    enum class Answer { not_asked, query_due, awaited, present, absent };

    void ask_with_first_frame() { answer_ = Answer::query_due; }
    bool query_due() const { return answer_ == Answer::query_due; }
    // The query did not go out whole: no answer is ours.
    void not_asked() { answer_ = Answer::not_asked; }

    // The query goes out at now_ms; input bytes numbered below first_ours
    // (as the decoder counts them, from 0) were typed before it.
    void asked(std::int64_t now_ms, std::uint64_t first_ours) {
        answer_ = Answer::awaited;
        asked_ms_ = now_ms;
        first_ours_ = first_ours;
        flags_ = false;
    }
    // An answer whose last byte was input byte number last_byte.
    void flags_answered(std::uint64_t last_byte) {
        if (ours(last_byte)) flags_ = true;
    }
    void attributes_answered(std::uint64_t last_byte) {
        if (ours(last_byte)) answer_ = flags_ ? Answer::present : Answer::absent;
    }
    Answer answer() const { return answer_; }
    // The flags came and the attributes answer not yet: a terminal sends
    // the two together, so it is next in the input.
    bool attributes_next() const { return answer_ == Answer::awaited && flags_; }

    // Milliseconds a way out at now_ms still waits for the attributes
    // answer; 0 when none is due.
    int answer_wait_ms(std::int64_t now_ms) const {
        if (answer_ != Answer::awaited) return 0;
        const std::int64_t left = asked_ms_ + ANSWER_WAIT_MS - now_ms;
        return left > 0 ? static_cast<int>(left) : 0;
    }

    bool push_due() const { return answer_ == Answer::present && !pushed_; }
    void pushed(bool on) { pushed_ = on; }
    bool is_pushed() const { return pushed_; }
    // What a hand-back writes first: the pop of a flag on the stack.
    std::string_view pop() const { return pushed_ ? POP : std::string_view(); }

private:
    bool ours(std::uint64_t last_byte) const { return answer_ == Answer::awaited && last_byte >= first_ours_; }

    Answer answer_ = Answer::not_asked;
    std::int64_t asked_ms_ = 0;
    std::uint64_t first_ours_ = 0;
    bool flags_ = false;   // the flags came, after the query and before the attributes
    bool pushed_ = false;  // the flag is on the terminal's stack
};

}  // namespace console
