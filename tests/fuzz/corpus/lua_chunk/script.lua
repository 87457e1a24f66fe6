local limit <const> = 10
--[==[ a long
comment ]==]
local M = setmetatable({}, {__index = function(t, k) return k .. '!' end})
function M:twice(x, ...) return 2 * x // 1, select('#', ...) end
local s = [[long
string]] .. "\x41\u{48}\z
   \65"
for i = 1, limit, 2 do if i % 3 == 0 then goto continue end s = s .. (i << 2 | 1 ~ 3 & 0xFF) ::continue:: end
while #s > 40 do s = s:sub(2) end repeat local x <close> = nil until true
return M:twice(0x10, 1.5e3, -2^-2, not nil and 1 or 2, {[1] = 'a'; b = {}})
