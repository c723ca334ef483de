#include "injected_failures.h"

#include <algorithm>

namespace vq {

std::optional<InjectedFailures::Returns> InjectedFailures::returnsOf(std::string_view operation) {
    // The C operations of vqrf32.h, by the names they run under (their __func__).
    static constexpr std::string_view statusOperations[] = {
        "vq_exit",
        "vq_set_addr",
        "vq_change_addr",
        "vq_changebaud_485",
        "vq_getver",
        "vq_beep",
        "vq_disp_str",
        "vq_disp_mode",
        "vq_ctl_mode",
        "vq_setbright",
        "vq_settimehex",
        "srd_alleeprom",
        "vq_srd_eeprom",
        "vq_swr_eeprom",
        "vq_srd_eepromhex",
        "vq_swr_eepromhex",
        "vq_config_card",
        "vq_reset",
        "vq_request",
        "vq_request_shc1102",
        "vq_anticoll",
        "vq_anticoll2",
        "vq_select",
        "vq_select2",
        "vq_card",
        "vq_halt",
        "vq_load_key_hex",
        "vq_authentication",
        "vq_authentication_passaddr",
        "vq_authentication_passaddr_hex",
        "vq_read",
        "vq_read_hex",
        "vq_write",
        "vq_write_hex",
        "vq_readval",
        "vq_initval",
        "vq_increment",
        "vq_decrement",
        "vq_pro_resethex",
        "vq_pro_commandhex",
        "vq_pro_commandlink_hex",
        "vq_pro_halt",
        "vq_request_b",
        "vq_attrib",
        "vq_setcpu",
        "vq_setcpupara",
        "vq_cpureset_hex",
        "vq_cpuapdu_hex",
        "vq_cpudown",
        "vq_auth_shc1102",
        "vq_read_shc1102",
        "vq_write_shc1102",
        "vq_getsnr_fm11rf005_hex",
        "vq_read_fm11rf005_hex",
        "vq_write_fm11rf005_hex",
        "hex_a",
        "a_hex",
    };
    if (operation == "vq_init" || operation == "vq_init_485" || operation == "vq_open")
        return Returns::Handle;
    if (std::find(std::begin(statusOperations), std::end(statusOperations), operation) !=
        std::end(statusOperations))
        return Returns::Status;
    return std::nullopt;
}

InjectedFailures& InjectedFailures::instance() {
    static InjectedFailures failures;
    return failures;
}

void InjectedFailures::add(std::string operation, int nth, int32_t result) {
    std::lock_guard lock(mutex_);
    pending_.push_back({std::move(operation), nth, result});
    any_ = true;
}

std::optional<int32_t> InjectedFailures::take(const char* operation) {
    if (!any_) return std::nullopt;
    std::lock_guard lock(mutex_);
    for (auto& p : pending_)
        if (p.operation == operation) --p.callsLeft;
    auto due = std::find_if(pending_.begin(), pending_.end(),
                            [&](const Pending& p) { return p.operation == operation && p.callsLeft <= 0; });
    if (due == pending_.end()) return std::nullopt;
    int32_t result = due->result;
    pending_.erase(due);
    any_ = !pending_.empty();
    return result;
}

void InjectedFailures::clear() {
    std::lock_guard lock(mutex_);
    pending_.clear();
    any_ = false;
}

} // namespace vq
