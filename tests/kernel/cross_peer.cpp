// A C++ peer for the Python port's cross-language tests.
//   kernel_cross_peer echo PORT      connect; every TEXT message of "txt-in" comes back on
//                                    "txt-out" with "C:" before it, every OBJECT message of
//                                    "obj-in" comes back unchanged on "obj-out"
//   kernel_cross_peer request PORT   connect, call add(2, b=3) and fail() on "reqp-py" (answered
//                                    in Python) and print "RESULT <repr>" / "ERROR <text>"
//   kernel_cross_peer file PORT      connect; write through a file wrapper of "file-out" in
//                                    pieces of 4 characters, then read two lines (the first
//                                    cut to 3 characters) through a file wrapper of "file-in"
//                                    that echoes on "file-echo", printing "LINE <repr>" each
#include "tavik/channels/channels_file.h"
#include "tavik/channels/channels_pubsub.h"
#include "tavik/channels/channels_reqrep.h"
#include "tavik/context.h"

#include <cstdio>
#include <exception>
#include <string>
#include <unistd.h>

using namespace tavik;

static void call_and_print(const ReqChannel::Ptr &req, const std::string &method,
                           const Value &args, const Value &kwargs)
{
    try {
        Value result = req->call(method, args, kwargs)->result(20.0);
        std::printf("RESULT %s\n", result.repr().c_str());
    } catch (const std::exception &err) {
        std::printf("ERROR %s\n", err.what());
    }
    std::fflush(stdout);
}

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    std::string mode = argv[1];
    auto ctx = Context::create();
    ctx->connect(std::string("127.0.0.1:") + argv[2], 5.0);
    if (mode == "echo") {
        auto txtIn = SubChannel::create(ctx, "txt-in");
        auto txtOut = PubChannel::create(ctx, "txt-out");
        auto objIn = SubChannel::create(ctx, "obj-in", OBJECT);
        auto objOut = PubChannel::create(ctx, "obj-out", OBJECT);
        txtIn->received.bind_function([&](BaseChannel::Ptr) {
            for (auto &v : txtIn->recv_all())
                txtOut->send("C:" + v.as_string());
        });
        objIn->received.bind_function([&](BaseChannel::Ptr) {
            for (auto &v : objIn->recv_all())
                objOut->send(v);
        });
        std::printf("READY\n");
        std::fflush(stdout);
        while (getppid() != 1)
            process_events(0.1);
    } else if (mode == "request") {
        auto req = ReqChannel::create(ctx, "reqp-py");
        call_and_print(req, "add", Value::tuple({Value(2)}), Value::map({{Value("b"), Value(3)}}));
        call_and_print(req, "fail", Value::tuple(), Value::map());
    } else if (mode == "file") {
        FileWrapper out(PubChannel::create(ctx, "file-out"), 4);
        FileWrapper in(SubChannel::create(ctx, "file-in"), 0, PubChannel::create(ctx, "file-echo"));
        std::printf("READY\n");
        std::fflush(stdout);
        out.write("abcdefghij");
        out.write("h\xc3\xa9llo w\xc3\xb6rld");
        out.writelines({"one line longer than four\n", "two"});
        out.flush();
        for (size_t size : {3, 0}) {
            std::printf("LINE %s\n", Value(in.readline(size)).repr().c_str());
            std::fflush(stdout);
        }
        out.flush();
        in.flush();
    } else {
        return 2;
    }
    return 0;
}
