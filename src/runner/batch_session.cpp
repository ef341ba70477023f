#include "batch_session.h"

#include "batch_request.h"
#include "reply_line.h"

#include <cstddef>
#include <mutex>
#include <string>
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
        std::string line;
        while (std::getline(input, line)) {
            if (!is_blank(line))
                dispatch_line(line, dispatcher, writer);
        }
        writer.end_of_input();
    });
    loop.run();
    reader.join();
}

} // namespace vone::runner
