#include "app/program.h"

#include "app/main.h"
#include "app/unit2.h"
#include "app/unit3.h"
#include "app/unit4.h"
#include "app/unit6.h"
#include "platform/files.h"

namespace lumina {

Program::Program(const Services& services_) : services(services_) {
    Form1 = std::make_unique<TForm1>(*this);
    Form2 = std::make_unique<TForm2>(*this);
    Form3 = std::make_unique<TForm3>(*this);
    Form4 = std::make_unique<TForm4>(*this);
    Form6 = std::make_unique<TForm6>(*this);
}

Program::~Program() = default;

QString Program::path(std::string_view relative) const {
    return tk::files::resolve(services.baseDir, relative);
}

} // namespace lumina
