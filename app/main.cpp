#include <cstdio>

int main() {
    std::puts("Tavrin One");
    return 0;
}
