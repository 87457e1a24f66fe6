// The overlay frame: Dear ImGui over the presenter's swapchain images, with a render pass of its
// own that keeps the game's picture and leaves the image ready to present. The presenter
// initialises it after the device, rebuilds its targets with every swapchain, passes every
// event through it, builds a frame before each present and records it into the frame's
// command buffer. Input routing decides which events the game must not see.
#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_vulkan.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/core/guest_memory.h"
#include "runtime/ge/display/display_service.h"
#include "runtime/ge/frontend/ge_state.h"
#include "runtime/host/gfx_settings.h"
#include "runtime/host/pad.h"
#include "runtime/mods/param_editor.h"
#include "runtime/shell/hardware_stats.h"
#include "runtime/shell/input_bindings.h"
#include "runtime/shell/input_poll.h"
#include "runtime/shell/ui.h"
#include "runtime/shell/ui_internal.h"

namespace {

// Every function here works on this one record, and ui_state() lends it to the other overlay
// files. ui_shutdown() resets it to its defaults; the clock and message box hooks lie outside it,
// so a replaced hook survives a shutdown.
UiState s;
constexpr u64 kSaveNoticeMs = 10000;  // the notice of a failed save stays this long over the game

u64 sdl_ms() { return SDL_GetTicks64(); }
u64 (*s_now_ms)() = sdl_ms;

void sdl_message_box(const char* title, const char* text, SDL_Window* window) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, window);
}
UiMessageBoxFn s_message_box = sdl_message_box;

// Vulkan's errors are negative, while positive results such as VK_SUBOPTIMAL_KHR are only status
// and stay silent. The error is logged and the frame goes on.
void check_vk(VkResult r) {
  if (r < 0) std::fprintf(stderr, "[ui] Vulkan error %d\n", static_cast<int>(r));
}

// Framebuffers go before the views they refer to. Handles are nulled, so a second call does
// nothing, and n_img = 0 makes ui_render() decline until new targets exist. The GPU must have
// finished with the old ones: this does not wait, so the caller has to.
void destroy_targets() {
  for (u32 i = 0; i < kPresentMaxImages; ++i) {
    if (s.fbs[i]) vkDestroyFramebuffer(s.dev, s.fbs[i], nullptr);
    if (s.views[i]) vkDestroyImageView(s.dev, s.views[i], nullptr);
    s.fbs[i] = VK_NULL_HANDLE;
    s.views[i] = VK_NULL_HANDLE;
  }
  s.n_img = 0;
}

// One colour attachment that keeps the presenter's picture: it arrives as the blit's
// destination and leaves ready to present.
bool create_pass(VkFormat format) {
  VkAttachmentDescription colour{};
  colour.format = format;
  colour.samples = VK_SAMPLE_COUNT_1_BIT;
  // LOAD is what keeps the game's picture under the overlay; a clear or "don't care" here would
  // lose it.
  colour.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
  colour.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  colour.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
  colour.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
  colour.initialLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
  colour.finalLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
  VkAttachmentReference ref{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
  VkSubpassDescription sub{};
  sub.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
  sub.colorAttachmentCount = 1;
  sub.pColorAttachments = &ref;
  // Makes the pass wait for the blit's writes before it changes the layout and loads the picture.
  // The read bit is needed as well as the write bit, since LOAD and blending both read the
  // attachment.
  VkSubpassDependency dep{};
  dep.srcSubpass = VK_SUBPASS_EXTERNAL;
  dep.dstSubpass = 0;
  dep.srcStageMask = VK_PIPELINE_STAGE_TRANSFER_BIT;
  dep.dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
  dep.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
  dep.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
  VkRenderPassCreateInfo rpi{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
  rpi.attachmentCount = 1;
  rpi.pAttachments = &colour;
  rpi.subpassCount = 1;
  rpi.pSubpasses = &sub;
  rpi.dependencyCount = 1;
  rpi.pDependencies = &dep;
  return vkCreateRenderPass(s.dev, &rpi, nullptr, &s.pass) == VK_SUCCESS;
}

// The font atlas goes up on a command buffer of its own, waited for at once.
bool upload_fonts() {
  VkCommandPoolCreateInfo cpi{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  cpi.queueFamilyIndex = s.qfam;
  VkCommandPool pool = VK_NULL_HANDLE;
  if (vkCreateCommandPool(s.dev, &cpi, nullptr, &pool) != VK_SUCCESS) return false;
  VkCommandBufferAllocateInfo cai{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  cai.commandPool = pool;
  cai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  cai.commandBufferCount = 1;
  VkCommandBuffer cmd = VK_NULL_HANDLE;
  bool ok = vkAllocateCommandBuffers(s.dev, &cai, &cmd) == VK_SUCCESS;
  if (ok) {
    VkCommandBufferBeginInfo bi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    ok = vkBeginCommandBuffer(cmd, &bi) == VK_SUCCESS && ImGui_ImplVulkan_CreateFontsTexture(cmd) &&
         vkEndCommandBuffer(cmd) == VK_SUCCESS;
    if (ok) {
      VkSubmitInfo si{VK_STRUCTURE_TYPE_SUBMIT_INFO};
      si.commandBufferCount = 1;
      si.pCommandBuffers = &cmd;
      // The wait lets the staging objects and the command pool be destroyed right below, when the
      // GPU no longer reads them. It stalls the queue, which is acceptable only because fonts go
      // up when the backend starts, not per frame.
      ok = vkQueueSubmit(s.queue, 1, &si, VK_NULL_HANDLE) == VK_SUCCESS && vkQueueWaitIdle(s.queue) == VK_SUCCESS;
    }
    ImGui_ImplVulkan_DestroyFontUploadObjects();
  }
  // Destroying the pool frees its command buffer too, so the failure paths need no separate
  // cleanup.
  vkDestroyCommandPool(s.dev, pool, nullptr);
  return ok;
}

// Needs s.pass, as the backend builds its pipeline against that render pass. On failure nothing of
// the backend stays up, so the next ui_swapchain() can try again.
bool start_backend(u32 images) {
  // The pool outlives a backend restart after a format change: it is made once and destroyed only
  // in ui_shutdown().
  if (!s.pool) {
    VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 16};
    VkDescriptorPoolCreateInfo dpi{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    dpi.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    dpi.maxSets = 16;
    dpi.poolSizeCount = 1;
    dpi.pPoolSizes = &size;
    if (vkCreateDescriptorPool(s.dev, &dpi, nullptr, &s.pool) != VK_SUCCESS) return false;
  }
  ImGui_ImplVulkan_InitInfo info{};
  info.Instance = s.inst;
  info.PhysicalDevice = s.pdev;
  info.Device = s.dev;
  info.QueueFamily = s.qfam;
  info.Queue = s.queue;
  info.DescriptorPool = s.pool;
  info.MinImageCount = images;
  info.ImageCount = images;
  info.MSAASamples = VK_SAMPLE_COUNT_1_BIT;
  info.CheckVkResultFn = check_vk;
  if (!ImGui_ImplVulkan_Init(&info, s.pass)) return false;
  if (!upload_fonts()) {
    ImGui_ImplVulkan_Shutdown();
    return false;
  }
  return true;
}

// The GPU for the hardware statistics: its name, its LUID and, for NVIDIA, its PCI bus id.
void identify_gpu() {
  // Without a Vulkan device the statistics are still initialised, just with no GPU to look for.
  if (!s.pdev) {
    hardware_stats_init(nullptr, nullptr, false, nullptr);
    return;
  }
  u32 count = 0;
  vkEnumerateDeviceExtensionProperties(s.pdev, nullptr, &count, nullptr);
  VkExtensionProperties exts[256];
  // The count is cut to the array's size before the second call, which then writes at most 256
  // entries.
  count = std::min<u32>(count, 256);
  vkEnumerateDeviceExtensionProperties(s.pdev, nullptr, &count, exts);
  bool has_pci = false;
  for (u32 i = 0; i < count; ++i)
    if (!std::strcmp(exts[i].extensionName, VK_EXT_PCI_BUS_INFO_EXTENSION_NAME)) has_pci = true;

  VkPhysicalDevicePCIBusInfoPropertiesEXT pci{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PCI_BUS_INFO_PROPERTIES_EXT};
  VkPhysicalDeviceIDProperties ids{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ID_PROPERTIES};
  // The PCI structure may be chained only when the device offers its extension; the ID structure
  // is always chained.
  ids.pNext = has_pci ? &pci : nullptr;
  VkPhysicalDeviceProperties2 props{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
  props.pNext = &ids;
  vkGetPhysicalDeviceProperties2(s.pdev, &props);
  // Stays empty for other vendors or without the PCI extension. For domain 0, bus 1, device 0,
  // function 0 it reads "00000000:01:00.0".
  char bus[32] = "";
  if (props.properties.vendorID == 0x10DE && has_pci)
    std::snprintf(bus, sizeof bus, "%08x:%02x:%02x.%x", pci.pciDomain, pci.pciBus, pci.pciDevice, pci.pciFunction);
  hardware_stats_init(props.properties.deviceName, ids.deviceLUID, ids.deviceLUIDValid == VK_TRUE, bus);
}

// Counts this frame and, once at least 500 ms have passed, turns the counts into rates. 30 frames
// in 500 ms give fps 60 and frame_ms 16.7; if the game finished 15 frames in that time, game_fps
// is 30. Counting first means s.frames is at least 1 in the division.
void statistics() {
  ++s.frames;
  const u64 now = ui_now_ms();
  const u64 elapsed = now - s.last_ticks;
  if (elapsed < 500) return;
  const u32 game = display_game_frames();
  s.fps = s.frames * 1000.0 / static_cast<f64>(elapsed);
  s.frame_ms = static_cast<f64>(elapsed) / s.frames;
  // The unsigned difference stays right when the game's counter wraps: from 0xFFFFFFFE to 3 is 5
  // frames.
  s.game_fps = static_cast<u32>(game - s.last_game_frames) * 1000.0 / static_cast<f64>(elapsed);
  s.last_game_frames = game;
  s.frames = 0;
  s.last_ticks = now;
}

}  // namespace

UiState& ui_state() { return s; }

bool ui_save(bool always_bindings) {
  s.save_failure.clear();
  const bool settings = gfx_settings_save() != 0;
  if (!settings) s.save_failure = gfx_settings_save_error();
  // Without always_bindings a failed settings save ends here and the bindings file is not
  // attempted. With it both are tried, and two failures are joined by "; ".
  if (!settings && !always_bindings) return false;
  if (!input_bindings_save()) {
    if (!s.save_failure.empty()) s.save_failure += "; ";
    s.save_failure += input_bindings_save_error();
  }
  return s.save_failure.empty();
}

void ui_save_notice() {
  // save_failure is cleared by the next ui_save(), so a later save that works also ends the notice
  // early.
  if (s.visible || s.save_failure.empty() || ui_now_ms() >= s.notice_until) return;
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // The pivot (0.5, 0) centres the window on x whatever width the text gives it. The width limit
  // leaves 8 pixels on either side, and the text wraps a little before that.
  ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, 8), ImGuiCond_Always, ImVec2(0.5f, 0.0f));
  ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(std::max(display.x - 16, 1.0f), FLT_MAX));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoNav;
  if (ImGui::Begin("save notice", nullptr, flags)) {
    ImGui::PushTextWrapPos(std::max(display.x - 32, 64.0f));
    ImGui::TextColored(ImVec4(1.0f, 0.55f, 0.4f, 1.0f), "Settings not saved: %s", s.save_failure.c_str());
    ImGui::TextUnformatted("They stay in effect until the game closes. F4 and \"Save now\" try again.");
    ImGui::PopTextWrapPos();
  }
  // End() is due even when Begin() returned false; only the contents are conditional.
  ImGui::End();
}
u64 ui_now_ms() { return s_now_ms(); }
void ui_set_clock(u64 (*now_ms)()) { s_now_ms = now_ms ? now_ms : sdl_ms; }
void ui_set_message_box(UiMessageBoxFn fn) { s_message_box = fn ? fn : sdl_message_box; }

bool ui_context_create() {
  if (!IMGUI_CHECKVERSION()) return false;
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  ImFontConfig font;
  font.SizePixels = 16.0f;
  io.Fonts->AddFontDefault(&font);
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
  ImGui::StyleColorsDark();
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowRounding = 4.0f;
  style.FrameRounding = 3.0f;
  style.GrabRounding = 3.0f;
  style.WindowTitleAlign = ImVec2(0.5f, 0.5f);
  return true;
}

// ---- life ----------------------------------------------------------------------------------

int ui_init(const UiInitInfo* info) {
  if (s.inited) return 1;
  if (!info || !info->window) return 0;
  s.win = info->window;
  s.inst = static_cast<VkInstance>(info->instance);
  s.pdev = static_cast<VkPhysicalDevice>(info->physical_device);
  s.dev = static_cast<VkDevice>(info->device);
  s.queue = static_cast<VkQueue>(info->queue);
  s.qfam = info->queue_family;
  if (!ui_context_create()) return 0;
  if (!ImGui_ImplSDL2_InitForVulkan(s.win)) {
    ImGui::DestroyContext();
    return 0;
  }
  s.inited = true;
  // Starts the first interval now; from 0 it would cover all the time since the clock began.
  s.last_ticks = ui_now_ms();
  identify_gpu();
  return 1;
}

// Rebuilds the targets for a new swapchain. The views and framebuffers are always remade, but the
// render pass and the ImGui backend only when the format changed or no pass exists, so a plain
// resize keeps the pipeline and the font texture.
void ui_swapchain(u32 format, u32 width, u32 height, u32 count, void* const* images) {
  if (!s.inited || count == 0 || !images || !s.dev) return;
  destroy_targets();
  s.width = width;
  s.height = height;
  if (format != s.fmt || !s.pass) {
    // The backend's pipeline was made for the old pass, so it goes first. Clearing pass and fmt
    // before create_pass() leaves a consistent "no pass" state if that fails, and the next
    // swapchain tries again.
    if (s.backend_up) ImGui_ImplVulkan_Shutdown();
    s.backend_up = false;
    if (s.pass) vkDestroyRenderPass(s.dev, s.pass, nullptr);
    s.pass = VK_NULL_HANDLE;
    s.fmt = 0;
    if (!create_pass(static_cast<VkFormat>(format))) return;
    s.fmt = format;
  }
  const u32 n = std::min(count, kPresentMaxImages);
  for (u32 i = 0; i < n; ++i) {
    VkImageViewCreateInfo vi{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    vi.image = static_cast<VkImage>(images[i]);
    vi.viewType = VK_IMAGE_VIEW_TYPE_2D;
    vi.format = static_cast<VkFormat>(format);
    vi.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    if (vkCreateImageView(s.dev, &vi, nullptr, &s.views[i]) != VK_SUCCESS) break;
    VkFramebufferCreateInfo fi{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
    fi.renderPass = s.pass;
    fi.attachmentCount = 1;
    fi.pAttachments = &s.views[i];
    fi.width = width;
    fi.height = height;
    fi.layers = 1;
    if (vkCreateFramebuffer(s.dev, &fi, nullptr, &s.fbs[i]) != VK_SUCCESS) {
      vkDestroyImageView(s.dev, s.views[i], nullptr);
      s.views[i] = VK_NULL_HANDLE;
      break;
    }
    // n_img counts the unbroken run of complete targets from index 0. If image 2 of 3 fails, it
    // stays 2 and ui_render() refuses index 2.
    s.n_img = i + 1;
  }
  // ImGui's Vulkan backend insists on at least 2 images, so a single one is reported as 2.
  const u32 image_count = std::max(s.n_img, 2u);
  if (s.backend_up) {
    ImGui_ImplVulkan_SetMinImageCount(image_count);
  } else if (start_backend(image_count)) {
    s.backend_up = true;
  } else {
    std::fprintf(stderr, "[ui] ImGui Vulkan backend failed; overlay off\n");
  }
}

void ui_shutdown() {
  if (!s.inited) return;
  // Closing the settings window already saves. This covers what that misses: a window still open
  // at exit, and a readout switched with F5.
  if ((s.visible || s.readout_changed) && !gfx_settings_save())
    std::fprintf(stderr, "[settings] could not save settings while closing the game: %s\n", gfx_settings_save_error());
  hardware_stats_shutdown();
  if (s.dev) {
    // The last frames may still use the targets, pipeline and font. After the wait the backend
    // goes before the pass and the pool it was built on, and the SDL side before the ImGui
    // context.
    vkDeviceWaitIdle(s.dev);
    destroy_targets();
    if (s.backend_up) ImGui_ImplVulkan_Shutdown();
    if (s.pass) vkDestroyRenderPass(s.dev, s.pass, nullptr);
    if (s.pool) vkDestroyDescriptorPool(s.dev, s.pool, nullptr);
  }
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  // Clears inited as well, so ui_init() can start afresh.
  s = UiState{};
}

// ---- toggles and input -----------------------------------------------------------------------

int ui_visible() { return s.visible ? 1 : 0; }

// Both directions drop a pending binding capture and release the mouse; only closing saves. The
// bindings are written even if the settings failed, so one bad file does not cost the player both.
void ui_toggle() {
  if (!s.inited) return;
  s.visible = !s.visible;
  input_bindings_cancel_capture();
  SDL_SetRelativeMouseMode(SDL_FALSE);
  if (!s.visible && !ui_save(true)) {
    // Said where the player looks: over the game for a while, in the log and in the box.
    s.notice_until = ui_now_ms() + kSaveNoticeMs;
    std::fprintf(stderr, "[settings] could not save the settings: %s\n", s.save_failure.c_str());
    const std::string text =
        "The game could not write kestrin.toml or controls.ini. Move the game to a writable folder and try "
        "again.\n\n" +
        s.save_failure;
    s_message_box("Settings could not be saved", text.c_str(), s.win);
  }
}

void ui_toggle_readout() {
  g_gfx.show_fps = g_gfx.show_fps ? 0 : 1;
  // Tells ui_shutdown() to save, as F5 works without the settings window ever being opened or
  // closed.
  s.readout_changed = true;
  gfx_settings_touch();
}

// Only keyboard, text and mouse events are claimed. Gamepad, window and quit events still reach
// the caller with a window open.
bool ui_event_claimed(u32 type, bool window_open) {
  if (!window_open) return false;
  switch (type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL: return true;
    default: return false;
  }
}

int ui_handle_event(const SDL_Event* event) {
  if (!event) return 0;
  // ImGui is fed every event, also with its windows closed, so its key and mouse state is current
  // when one opens. What the game may see is decided separately below.
  if (s.inited) ImGui_ImplSDL2_ProcessEvent(event);
  return ui_event_claimed(event->type, s.visible || plane_ui_visible()) ? 1 : 0;
}

void ui_note_frame(f64 ms) { s.frame_ms = ms; }

// ---- the frame -------------------------------------------------------------------------------

void ui_draw_windows() {
  // The water goes to the background draw list, so it lies beneath every window. The save notice
  // and the prompt check for themselves whether they have anything to show.
  ui_cockpit_water();
  if (s.visible) ui_settings_window();
  ui_save_notice();
  plane_ui_draw();
  if (g_gfx.show_fps) ui_readout_window();
  ui_prompt_draw();
}

void ui_new_frame() {
  if (!s.inited || !s.backend_up) return;
  hardware_stats_set_visible(g_gfx.show_fps != 0);
  statistics();
  // Both backends start their frame before ImGui::NewFrame(), which takes in the display size,
  // time and input they provide.
  ImGui_ImplVulkan_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGuiIO& io = ImGui::GetIO();
  // The gamepad steers the overlay's windows only while one is open (and not right after a
  // binding was captured); with every window closed it belongs to the game alone, and the
  // pointer's shape stays the game's.
  const bool window_open = s.visible || plane_ui_visible();
  if (!window_open || input_bindings_block_navigation())
    io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
  else
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
  if (window_open)
    io.ConfigFlags &= ~ImGuiConfigFlags_NoMouseCursorChange;
  else
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  ImGui::NewFrame();
  ui_draw_windows();
  // Closes the frame. Its draw data stays valid until the next NewFrame(), and ui_render() records
  // it from there.
  ImGui::Render();
}

int ui_render(void* command_buffer, u32 index) {
  // On 0 nothing was recorded, so the image is still in its transfer layout and the caller must
  // make it ready to present.
  if (!s.inited || !s.backend_up || index >= s.n_img || !s.fbs[index]) return 0;
  ImDrawData* data = ImGui::GetDrawData();
  if (!data) return 0;
  VkCommandBuffer cmd = static_cast<VkCommandBuffer>(command_buffer);
  VkRenderPassBeginInfo bi{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
  bi.renderPass = s.pass;
  bi.framebuffer = s.fbs[index];
  bi.renderArea.extent = {s.width, s.height};
  vkCmdBeginRenderPass(cmd, &bi, VK_SUBPASS_CONTENTS_INLINE);
  ImGui_ImplVulkan_RenderDrawData(data, cmd);
  vkCmdEndRenderPass(cmd);
  return 1;
}

// ---- the cockpit water ---------------------------------------------------------------------

UiRect ui_picture_area(s32 aspect_mode, f32 width, f32 height) {
  if (aspect_mode == GFX_ASPECT_STRETCH) return {0, 0, width, height};
  if (aspect_mode == GFX_ASPECT_INTEGER) {
    // The factor never drops below 1, so on a display smaller than 480 x 272 the offsets turn
    // negative and the picture is cut at the edges: 400 x 200 gives x = -40, y = -36.
    const f32 k = std::max(1.0f, std::floor(std::min(width / 480.0f, height / 272.0f)));
    const f32 w = 480.0f * k, h = 272.0f * k;
    return {(width - w) * 0.5f, (height - h) * 0.5f, w, h};
  }
  const f32 ratio = aspect_mode == GFX_ASPECT_4_3 ? 4.0f / 3.0f : 480.0f / 272.0f;
  if (width / height > ratio) {
    const f32 w = ratio * height;
    return {(width - w) * 0.5f, 0, w, height};
  }
  const f32 h = width / ratio;
  return {0, (height - h) * 0.5f, width, h};
}

void ui_cockpit_water() {
  u8* ram = g_ram;
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  if (!g_gfx.rain_clarity || !ram || !ge_weather_rain_active()) return;
  if (s.visible || plane_ui_visible()) return;
  const InputGameState& game = pad_state().game;
  if (!game.flying || !game.cockpit_view) return;
  // Keeps the aspect division in ui_picture_area() away from a zero height.
  if (display.x <= 0 || display.y <= 0) return;

  const UiRect area = ui_picture_area(g_gfx.aspect_mode, display.x, display.y);
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  dl->PushClipRect(ImVec2(area.x, area.y), ImVec2(area.x + area.w, area.y + area.h), true);
  // Wrapping at ten minutes keeps the float small enough for fine time steps; the drops jump to
  // new phases once per wrap.
  const f32 t = static_cast<f32>(ui_now_ms() % 600000) * 0.001f;
  // Drop sizes below are in pixels of a 960-wide picture; at 1920 they double.
  const f32 sc = area.w / 960.0f;
  u32 k = 0;
  for (int i = 0; i < 20; ++i) {
    // The drops keep no state: k restarts at 0 each frame and takes the same 20 values (wrapping
    // on overflow), so each drop keeps its place and speed. The first has k % 400 = 161, a period
    // of 4.61 s, a starting phase of 0.055, and x = 0.455.
    k += 0x9E3779B1u;
    const f32 period = static_cast<f32>(k % 400) * 0.01f + 3.0f;
    f32 p = static_cast<f32>((k >> 12) % 1000) * 0.001f + t / period;
    // p is the drop's progress through its life, from 0 up to 1, then over again. Over that span
    // it rises by 0.025 of the picture's height.
    p -= std::floor(p);
    f32 x = static_cast<f32>((k >> 4) % 240) * 0.001f + 0.38f;
    const f32 y = static_cast<f32>((k >> 20) % 320) * 0.001f + 0.29f - 0.025f * p;
    const f32 dx = x - 0.5f, dy = y - 0.5f;
    // Leaves the middle of the view clear, within about 0.067 of the picture's width and height. y
    // has already moved with p, so a drop near the edge can be dropped partway through its life.
    if (dx * dx + dy * dy < 0.0045f) continue;
    // Fades in over the first eighth and out over the last sixth: p = 0.0625 gives 0.5, p = 0.9
    // gives 0.6. It is 0 at both ends, which hides the jump back to the start.
    const f32 fade = std::min({8.0f * p, 6.0f * (1.0f - p), 1.0f});
    // Drifts outward from the centre, by dx, after the test above has used the undrifted x.
    x += p * dx * 0.015f;
    const f32 cx = area.x + x * area.w, cy = area.y + y * area.h;
    const f32 r = (static_cast<f32>(k % 120) * 0.01f + 1.1f) * sc;
    const f32 len = static_cast<f32>(((k >> 9) & 15) + 8) * sc;
    auto alpha = [&](f32 a) { return static_cast<int>(a * fade); };
    // The tail hangs below the head and leans slightly towards the centre, matching the upward and
    // outward motion.
    const ImVec2 tail(cx - 0.5f * dx * len, cy + len), head(cx, cy);
    dl->AddLine(tail, head, IM_COL32(12, 22, 28, alpha(21)), 2.3f * sc);
    dl->AddLine(ImVec2(tail.x + sc, tail.y), ImVec2(head.x + sc, head.y), IM_COL32(215, 231, 235, alpha(23)),
                0.75f * sc);
    dl->AddCircleFilled(head, r, IM_COL32(15, 26, 32, alpha(35)), 12);
    dl->AddCircle(head, r, IM_COL32(200, 222, 229, alpha(39)), 12, 0.7f * sc);
    dl->AddCircleFilled(ImVec2(cx - 0.3f * r, cy - 0.4f * r), 0.3f * r, IM_COL32(232, 242, 245, alpha(50)), 8);
  }
  // Pairs with PushClipRect above. Inside the loop use continue, not return, or the clip rectangle
  // stays on the background list.
  dl->PopClipRect();
}
