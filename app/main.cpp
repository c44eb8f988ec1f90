// LorvexApp: the main program. Everything it does lives in the application core library.

#include <window/Startup.h>

int main(int argc, char** argv) {
    return oxel::ui::common::LorvexMain(argc, argv);
}
