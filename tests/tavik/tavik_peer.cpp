// A second process for the cross-process tests.
//   tavik_peer peer PORT      connect, publish "hello" on strm-peer, then keep the link alive
//   tavik_peer relay          bind two ports (printed as "PORTS p1 p2"), relay between them
//                             and answer every message of strm-relay with "B:" + it on strm-echo
//   tavik_peer replier PORT   connect and offer the method pid() on reqp-proc (thread mode)
#include "tavik/channels/channels_pubsub.h"
#include "tavik/channels/channels_reqrep.h"
#include "tavik/context.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace tavik;

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    std::string mode = argv[1];
    auto ctx = Context::create();
    PubChannel::Ptr pub;
    SubChannel::Ptr sub;
    RepChannel::Ptr rep;
    if (mode == "peer" && argc > 2) {
        ctx->connect(std::string("127.0.0.1:") + argv[2], 5.0);
        pub = PubChannel::create(ctx, "strm-peer");
        pub->send("hello");
    } else if (mode == "relay") {
        auto c1 = ctx->bind("127.0.0.1:0");
        auto c2 = ctx->bind("127.0.0.1:0");
        pub = PubChannel::create(ctx, "strm-echo");
        sub = SubChannel::create(ctx, "strm-relay");
        sub->received.bind_function([&](BaseChannel::Ptr) {
            for (auto &v : sub->recv_all())
                pub->send("B:" + v.as_string());
        });
        std::printf("PORTS %d %d\n", c1->port1(), c2->port1());
        std::fflush(stdout);
    } else if (mode == "replier" && argc > 2) {
        ctx->connect(std::string("127.0.0.1:") + argv[2], 5.0);
        rep = RepChannel::create(ctx, "reqp-proc");
        rep->add_method("pid", [](const Value &, const Value &) {
            return Value(static_cast<int64_t>(getpid()));
        });
        rep->set_mode("thread");
    } else {
        return 2;
    }
    // Live until the parent goes away.
    while (getppid() != 1)
        process_events(0.1);
    return 0;
}
