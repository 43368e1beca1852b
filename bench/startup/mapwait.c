/* Starts a command on the X display and reports the seconds until its first
 * top-level window is mapped; then, after an idle pause, the peak resident memory
 * (VmHWM) summed over the command and all its descendants. Prints one line:
 *     map_seconds=<s> peak_kb=<kB> [ready_seconds=<s>] [rss_kb=<kB>]
 * With -f FILE it also waits for FILE to appear and reports when it did (a program's
 * own sign of being ready); with -r it also reports the summed current resident
 * memory (VmRSS) at the end of the pause, the pause counted from the start.
 * Usage: mapwait [-i idle_seconds] [-t timeout_seconds] [-f file] [-r] command [args...]
 * Built and run by bench/startup/run.sh only. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <dirent.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

static int parent_of(int pid)
{
    char path[64], buf[512];
    snprintf(path, sizeof path, "/proc/%d/stat", pid);
    FILE *f = fopen(path, "r");
    if (!f)
        return -1;
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = 0;
    char *close = strrchr(buf, ')'); /* the command name may hold spaces */
    int ppid = -1;
    if (close)
        sscanf(close + 2, "%*c %d", &ppid);
    return ppid;
}

static long status_kb(int pid, const char *field)
{
    char path[64], line[256];
    snprintf(path, sizeof path, "/proc/%d/status", pid);
    FILE *f = fopen(path, "r");
    long kb = 0;
    if (!f)
        return 0;
    size_t n = strlen(field);
    while (fgets(line, sizeof line, f))
        if (strncmp(line, field, n) == 0 && line[n] == ':') {
            sscanf(line + n + 1, "%ld", &kb);
            break;
        }
    fclose(f);
    return kb;
}

static int in_tree(int pid, int root)
{
    for (int depth = 0; pid > 1 && depth < 64; ++depth) {
        if (pid == root)
            return 1;
        pid = parent_of(pid);
    }
    return 0;
}

static long tree_kb(int root, const char *field)
{
    long total = 0;
    DIR *d = opendir("/proc");
    struct dirent *e;
    while (d && (e = readdir(d))) {
        int pid = atoi(e->d_name);
        if (pid > 0 && in_tree(pid, root))
            total += status_kb(pid, field);
    }
    if (d)
        closedir(d);
    return total;
}

static void kill_tree(int root)
{
    DIR *d = opendir("/proc");
    struct dirent *e;
    while (d && (e = readdir(d))) {
        int pid = atoi(e->d_name);
        if (pid > 0 && pid != root && in_tree(pid, root))
            kill(pid, SIGKILL);
    }
    if (d)
        closedir(d);
    kill(root, SIGKILL);
}

int main(int argc, char **argv)
{
    double idle = 3.0, timeout = 60.0;
    const char *marker = NULL;
    int rss = 0;
    int opt;
    while ((opt = getopt(argc, argv, "+i:t:f:r")) != -1) {
        if (opt == 'i')
            idle = atof(optarg);
        else if (opt == 't')
            timeout = atof(optarg);
        else if (opt == 'f')
            marker = optarg;
        else if (opt == 'r')
            rss = 1;
        else
            return 2;
    }
    if (optind >= argc) {
        fprintf(stderr, "usage: mapwait [-i idle] [-t timeout] command [args...]\n");
        return 2;
    }
    Display *dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "mapwait: cannot open display\n");
        return 2;
    }
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    XSync(dpy, False);

    double start = now();
    pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        /* Only our own report goes to standard output. */
        if (!getenv("MAPWAIT_SHOW_OUTPUT")) {
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
        }
        execvp(argv[optind], argv + optind);
        _exit(127);
    }

    int fd = ConnectionNumber(dpy);
    double mapped = -1;
    while (mapped < 0 && now() - start < timeout) {
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == MapNotify && !ev.xmap.override_redirect) {
                mapped = now() - start;
                break;
            }
        }
        if (mapped >= 0)
            break;
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(fd, &fds);
        struct timeval tv = {0, 20000};
        select(fd + 1, &fds, NULL, NULL, &tv);
        if (waitpid(child, NULL, WNOHANG) == child) {
            fprintf(stderr, "mapwait: the command ended before mapping a window\n");
            return 1;
        }
    }
    if (mapped < 0) {
        kill_tree(child);
        fprintf(stderr, "mapwait: no window within %.0f s\n", timeout);
        return 1;
    }
    double ready = -1;
    if (marker) {
        while (access(marker, F_OK) != 0 && now() - start < timeout)
            usleep(2000);
        if (access(marker, F_OK) == 0)
            ready = now() - start;
    }
    if (rss) {
        double left = idle - (now() - start);
        if (left > 0)
            usleep((useconds_t)(left * 1e6));
    } else {
        usleep((useconds_t)(idle * 1e6));
    }
    long peak = tree_kb(child, "VmHWM");
    long current = tree_kb(child, "VmRSS");
    kill_tree(child);
    waitpid(child, NULL, 0);
    printf("map_seconds=%.3f peak_kb=%ld", mapped, peak);
    if (marker)
        printf(" ready_seconds=%.3f", ready);
    if (rss)
        printf(" rss_kb=%ld", current);
    printf("\n");
    return 0;
}
