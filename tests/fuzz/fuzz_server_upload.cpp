// The return form as it streams in: a multipart body with the reason, the lines and photos.
#include <cstdint>
#include <cstdio>
#include <string>

#include "server_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    server_fuzz::start();
    const std::string order = server_fuzz::returnableOrder().empty() ? "X" : server_fuzz::returnableOrder();
    const std::string body(reinterpret_cast<const char *>(data), size);
    const std::string answer = server_fuzz::handle(server_fuzz::request(
        "POST", "/api/v1/shop/orders/" + order + "/return?store=annapoorna-fresh",
        "Authorization: Bearer " + server_fuzz::token() + "\r\nContent-Type: multipart/form-data; boundary=talvorpart\r\n",
        body));
    const int status = server_fuzz::statusOf(answer);
    if (status == 0 || status == 500) {
        std::fprintf(stderr, "%s\n", answer.c_str());
        __builtin_trap();
    }
    return 0;
}
