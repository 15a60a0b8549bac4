// The Hayes modem: command parser, call progress, ringing and the escape.
#include "modem.h"

#include <algorithm>
#include <cctype>

namespace sim {

namespace {

// Characters past this length are dropped until the carriage return; the part kept is still
// executed.
constexpr size_t MAX_LINE = 80;  // a longer command line is cut, as modems do

std::string upper(std::string s) {
    // The cast to unsigned char is needed because std::toupper is undefined for negative char
    // values.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

Modem::Modem(const ModemConfig& config) : config_(config) {}

// Returns true only while online, meaning the byte goes on to the controller; command-mode bytes
// never do.
bool Modem::receive(uint8_t byte, uint64_t now) {
    switch (state_) {
    case State::Online:
        // "+++" counts only after a guard time of silence, each '+' close to
        // the one before, and then only when the guard time passes after it.
        if (byte == '+') {
            if (pluses_ == 0) {
                // Example with guardMs 1000: data at 5000, then '+' at 6200, 6300 and 6400 gives
                // three pluses, and escapeDue_ becomes 7400. A fourth '+' resets the count to 0.
                if (now - lastData_ >= config_.guardMs) pluses_ = 1;
            } else if (pluses_ < 3 && now - lastData_ < config_.guardMs) {
                ++pluses_;
            } else {
                pluses_ = 0;
            }
        } else {
            pluses_ = 0;
        }
        // Recomputed on every byte, so any byte after the third '+' cancels the pending escape.
        escapeDue_ = pluses_ == 3 ? now + config_.guardMs : NEVER;
        lastData_ = now;
        return true;
    case State::Dialing:
    case State::Answering:
        // Any key but a line end breaks off the call attempt.
        if (byte == '\r' || byte == '\n') return false;
        state_ = State::Command;
        resultDue_ = NEVER;
        say(now, "\r\nNO CARRIER\r\n");
        emit(now, EventKind::Link, "modem: call attempt broken off");
        return false;
    case State::Command:
    case State::OnlineCommand:
        if (byte == '\r') {
            const std::string line = line_;
            line_.clear();
            commandLine(line, now);
        } else if (byte != '\n' && line_.size() < MAX_LINE) {
            line_ += static_cast<char>(byte);
        }
        return false;
    }
    return false;
}

void Modem::commandLine(const std::string& line, uint64_t now) {
    const std::string up = upper(line);
    // AT is found case-insensitively anywhere in the line, and text before it is discarded. Every
    // AT line is logged in lines_, even a refused one.
    const size_t at = up.find("AT");
    if (at == std::string::npos) return;  // not a command: ignored without a word
    const std::string command = line.substr(at);
    lines_.push_back(command);

    for (const std::string& refused : config_.refused) {
        // The whole command, including everything after AT, must match the refused entry, ignoring
        // case.
        if (upper(refused) == upper(command)) {
            say(now, "\r\nERROR\r\n");
            emit(now, EventKind::Link, "modem: ERROR to " + command);
            return;
        }
    }

    std::string body;
    // Example: "at dt 123" gives the body "DT123".
    for (char c : up.substr(at + 2))
        if (c != ' ') body += c;

    // D dials, unless it is part of &D, %D or \D (settings, not dialling).
    size_t dial = std::string::npos;
    for (size_t i = 0; i < body.size(); ++i) {
        // Example: body "&D2DT555". The D at index 1 follows '&' and is skipped; the D at index 3
        // dials, and the number "T555" becomes "555".
        if (body[i] == 'D' && (i == 0 || (body[i - 1] != '&' && body[i - 1] != '%' && body[i - 1] != '\\'))) {
            dial = i;
            break;
        }
    }
    if (dial != std::string::npos) {
        // Dialling works only from plain command mode; from online command mode it gives ERROR.
        if (state_ != State::Command) {
            say(now, "\r\nERROR\r\n");
            return;
        }
        std::string number = body.substr(dial + 1);
        if (!number.empty() && (number[0] == 'T' || number[0] == 'P')) number.erase(0, 1);
        dialled_ = number;
        state_ = State::Dialing;
        // With NoAnswer no result is ever scheduled. The attempt lasts until a key breaks it off
        // or dropCarrier ends it.
        resultDue_ = config_.dialOutcome == DialOutcome::NoAnswer ? NEVER : now + config_.dialDelayMs;
        emit(now, EventKind::Link, "modem: dialling " + number);
        return;
    }
    if (!body.empty() && body[0] == 'A') {
        if (state_ != State::Command) {
            say(now, "\r\nERROR\r\n");
            return;
        }
        state_ = State::Answering;
        // Records whether a call was ringing. ATA with nobody ringing ends in NO CARRIER after the
        // answer delay.
        answerHasCaller_ = ringing_;
        ringing_ = false;
        nextRing_ = NEVER;
        resultDue_ = now + config_.answerDelayMs;
        emit(now, EventKind::Link, "modem: answering");
        return;
    }
    if (!body.empty() && body[0] == 'H') {
        if (carrier()) hangUp(now, "ATH");
        say(now, "\r\nOK\r\n");
        return;
    }
    // O returns to data mode only from online command mode; elsewhere it falls through to OK.
    if (!body.empty() && body[0] == 'O' && state_ == State::OnlineCommand) {
        state_ = State::Online;
        pluses_ = 0;
        lastData_ = now;
        say(now, "\r\n" + config_.connectText + "\r\n");
        return;
    }
    // Any other AT command is answered OK and has no other effect.
    say(now, "\r\nOK\r\n");
}

uint64_t Modem::nextDue() const {
    const uint64_t out = output_.empty() ? NEVER : output_.front().at;
    return std::min({out, resultDue_, nextRing_, escapeDue_});
}

// Performs one action per pass and recomputes, because an action can say text due at t that must
// go out in the same call. On a tie, queued text goes first.
void Modem::fireDue(uint64_t now, const Send& send) {
    for (;;) {
        const uint64_t t = nextDue();
        if (t > now) return;
        if (!output_.empty() && output_.front().at == t) {
            const std::string text = std::move(output_.front().text);
            output_.erase(output_.begin());
            send(t, Bytes(text.begin(), text.end()));
        } else if (resultDue_ == t) {
            resultDue_ = NEVER;
            const bool dialling = state_ == State::Dialing;
            const bool farEnd = dialling ? config_.dialOutcome == DialOutcome::Connect : answerHasCaller_;
            if (farEnd) {
                connect(t);
            } else {
                state_ = State::Command;
                say(t, dialling ? "\r\nBUSY\r\n" : "\r\nNO CARRIER\r\n");
                emit(t, EventKind::Link, dialling ? "modem: BUSY" : "modem: nobody calling");
            }
        } else if (nextRing_ == t) {
            if (rings_ >= config_.maxRings) {
                ringing_ = false;
                nextRing_ = NEVER;
                emit(t, EventKind::Link, "modem: call not taken");
            } else {
                ++rings_;
                say(t, "\r\nRING\r\n");
                // The status line shows RING for ringLineMs after each RING text.
                ringLineUntil_ = t + config_.ringLineMs;
                nextRing_ = t + config_.ringIntervalMs;
            }
        } else if (escapeDue_ == t) {
            escapeDue_ = NEVER;
            pluses_ = 0;
            state_ = State::OnlineCommand;
            say(t, "\r\nOK\r\n");
            emit(t, EventKind::Link, "modem: +++ accepted, command mode");
        }
    }
}

bool Modem::incomingCall(uint64_t now) {
    // idle() decides whether a call can start; a busy modem refuses the call and nothing is
    // scheduled.
    if (!idle()) return false;
    ringing_ = true;
    rings_ = 0;
    nextRing_ = now;
    emit(now, EventKind::Link, "controller calls");
    return true;
}

void Modem::dropCarrier(uint64_t now) {
    ringing_ = false;
    nextRing_ = NEVER;
    // When idle, only the ringing stops and no text is said.
    if (carrier()) {
        hangUp(now, "line dropped");
        say(now, "\r\nNO CARRIER\r\n");
    } else if (state_ == State::Dialing || state_ == State::Answering) {
        state_ = State::Command;
        resultDue_ = NEVER;
        say(now, "\r\nNO CARRIER\r\n");
    }
}

void Modem::say(uint64_t at, const std::string& text) {
    // Inserts after every output due at the same or an earlier time, so output_ stays sorted and
    // texts due together keep the order they were said.
    auto pos = std::upper_bound(output_.begin(), output_.end(), at,
                                [](uint64_t t, const Output& o) { return t < o.at; });
    output_.insert(pos, Output{at, text});
}

void Modem::connect(uint64_t at) {
    state_ = State::Online;
    // The escape's guard time counts from the moment of connection.
    lastData_ = at;
    pluses_ = 0;
    escapeDue_ = NEVER;
    say(at, "\r\n" + config_.connectText + "\r\n");
    emit(at, EventKind::Link, "modem: " + config_.connectText);
}

void Modem::hangUp(uint64_t at, const char* why) {
    // No text is said here; callers add NO CARRIER or OK themselves.
    state_ = State::Command;
    escapeDue_ = NEVER;
    pluses_ = 0;
    emit(at, EventKind::Link, std::string("modem: hung up (") + why + ")");
}

void Modem::emit(uint64_t now, EventKind kind, const std::string& text) {
    if (events_) events_(Event{now, kind, text});
}

}  // namespace sim
