#include "batch_session.h"

#include "batch_request.h"
#include "reply_line.h"

#include "core/huge_page_allocator.h"

#include <algorithm>
#include <cstddef>
#include <istream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace vone::runner {

namespace {

// Writes reply lines from any thread, one whole line at a time, and ends the loop once input has
// ended and no reply is owed.
class ReplyWriter {
public:
    ReplyWriter(std::ostream& output, MainLoop& loop)
        : m_output(output)
        , m_loop(loop)
    {
    }

    // Called before the call is handed on, since its reply may come before the hand-over returns.
    void expect()
    {
        std::lock_guard lock(m_mutex);
        ++m_owed;
    }

    void write(core::Json const& id, core::Reply const& reply)
    {
        auto const line = reply_line(id, reply);
        std::unique_lock lock(m_mutex);
        m_output << line << '\n' << std::flush;
        --m_owed;
        quit_when_done(lock);
    }

    void end_of_input()
    {
        std::unique_lock lock(m_mutex);
        m_input_ended = true;
        quit_when_done(lock);
    }

private:
    // The writer goes as soon as the loop has quit, so nothing of it may be touched after quit().
    void quit_when_done(std::unique_lock<std::mutex>& lock)
    {
        bool const done = m_input_ended && m_owed == 0;
        MainLoop& loop = m_loop;
        lock.unlock();
        if (done)
            loop.quit();
    }

    std::mutex m_mutex;
    std::ostream& m_output;
    MainLoop& m_loop;
    std::size_t m_owed = 0;
    bool m_input_ended = false;
};

// Reads a stream's lines (each without its '\n') in the chunks the stream already holds: std::getline
// into a string with this allocator would take a character at a time, and into a plain string it
// grows a line of many megabytes (a call carrying a payload as an array of numbers) page by page.
class LineReader {
public:
    explicit LineReader(std::istream& input)
        : m_input(*input.rdbuf())
    {
    }

    // The next line, valid until the next call; nothing once the input has ended.
    std::optional<std::string_view> next()
    {
        for (;;) {
            if (auto const end = m_pending.find('\n', m_scanned); end != std::string_view::npos) {
                std::string_view const line(m_pending.data() + m_start, end - m_start);
                m_start = m_scanned = end + 1;
                return line;
            }
            m_scanned = m_pending.size();
            if (!read_chunk()) {
                if (m_start == m_pending.size())
                    return std::nullopt;
                std::string_view const last(m_pending.data() + m_start, m_pending.size() - m_start);
                m_start = m_scanned = m_pending.size();
                return last;
            }
        }
    }

private:
    // Appends what the stream holds, waiting only when it holds nothing; false at its end.
    bool read_chunk()
    {
        if (m_start > 0) { // the lines handed out go
            m_pending.erase(0, m_start);
            m_scanned -= m_start;
            m_start = 0;
        }
        if (m_input.sgetc() == std::char_traits<char>::eof())
            return false;
        char chunk[65536];
        auto const available = std::max<std::streamsize>(m_input.in_avail(), 1);
        auto const got = m_input.sgetn(chunk, std::min<std::streamsize>(available, sizeof chunk));
        m_pending.append(chunk, static_cast<std::size_t>(got));
        return got > 0;
    }

    std::streambuf& m_input;
    std::basic_string<char, std::char_traits<char>, core::HugePageAllocator<char>> m_pending;
    std::size_t m_start = 0;   // where the next line starts
    std::size_t m_scanned = 0; // how far no '\n' was found
};

void dispatch_line(std::string_view line, core::Dispatcher& dispatcher, ReplyWriter& writer)
{
    writer.expect();
    auto read = read_request(line);
    if (auto* refused = std::get_if<BatchRefusal>(&read)) {
        writer.write(refused->id, core::Reply { false, std::move(refused->error) });
        return;
    }
    auto& request = std::get<BatchRequest>(read);
    core::CommandCall call;
    call.name = request.command;
    call.args = std::move(request.args);
    call.reply = [&writer, id = request.id](core::Reply reply) { writer.write(id, reply); };
    if (!dispatcher.invoke(std::move(call)))
        writer.write(request.id, core::Reply { false, core::not_found_text(request.command) });
}

} // namespace

void run_batch(std::istream& input, std::ostream& output, core::Dispatcher& dispatcher, MainLoop& loop)
{
    ReplyWriter writer(output, loop);
    // Calls are handed on from this one thread, in input order, as a page hands them on from the UI thread.
    std::thread reader([&] {
        LineReader lines(input);
        while (auto const line = lines.next()) {
            if (!is_blank(*line))
                dispatch_line(*line, dispatcher, writer);
        }
        writer.end_of_input();
    });
    loop.run();
    reader.join();
}

} // namespace vone::runner
