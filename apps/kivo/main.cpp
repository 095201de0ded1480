// Program entry: KIVO on the real machine's hosts.
#include "frontend/menu.hpp"
#include "apps/kivo/host_platform.hpp"

int main() {
    kivo::HostPlatform host;
    kivo::Program program(host);
    return kivo::RunProgram(program);
}
